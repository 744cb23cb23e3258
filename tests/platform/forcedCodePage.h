#pragma once
// A code page forced for the length of a test.
#include "platform/codePage.h"

namespace brevix::test {

struct ForcedCodePage {
    explicit ForcedCodePage(const char* name) : previous(SetCodePageForTests(QString::fromLatin1(name))) {}
    ~ForcedCodePage() { SetCodePageForTests(previous); }
    QString previous;
};

}  // namespace brevix::test
