#pragma once

// Name under which the game is known to the listing service.
extern const char* const kListingGameName;
