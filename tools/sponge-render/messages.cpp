/*
 * Notices and errors share printError's prefixed, flushed line on standard error.
 */
#include "tools/sponge-render/messages.h"

#include <cstdio>

void printError(const std::string& message) {
    std::fprintf(stderr, "sponge-render: %s\n", printableText(message).c_str());
    std::fflush(stderr);
}

void printNotice(const std::string& message) { printError(message); }
