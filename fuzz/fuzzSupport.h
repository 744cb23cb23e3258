#pragma once
// Shared pieces of the fuzz targets: the input as text, and a QCoreApplication-free setting of
// the globals the routines read.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace brevix::fuzz {

inline QString inputText(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Aborts (a crash libFuzzer records) when a property does not hold.
inline void require(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace brevix::fuzz
