#pragma once

#include "document/KorvuDocument.h"

namespace KorvuTest
{

/** A document as a new instance opens it: default settings and the first phrase. */
struct FreshDocument : Korvu::KorvuDocument
{
    FreshDocument() { generateNewPhrase (kFirstPhraseSeed); }
};

} // namespace KorvuTest
