#pragma once
// The catalogue files the catalogue tests open: the SQLite file on every system, and genuine
// Access files where this system has the driver that reads them (catalogues_posix.cpp).
#include <QString>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace brevix {

struct Catalogue {
    std::string name;
    QString setting;                                // KVMSG, empty for none
    QString file;                                   // the file the catalogue lies in
    std::function<void(const QString& path)> write;
};

inline void PrintTo(const Catalogue& c, std::ostream* os) { *os << c.name; }

std::vector<Catalogue> AccessCatalogues();

}  // namespace brevix
