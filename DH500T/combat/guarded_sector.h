#pragma once
// The Cabal base, sector 85: entering it free of foreign fighters conquers it.
#include "DH500T/session/entry.h"

namespace dh {

// Pays the conqueror, restocks the base with Cabal fighters and tells the
// news; the caller then meets the new garrison in Arrive.
EntryPoint ConquerCabalBase(Game& game);

}  // namespace dh
