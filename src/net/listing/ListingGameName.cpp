/*
 * Defines the name the listing service knows the game by.
 */
#include "net/listing/ListingGameName.h"

const char* const kListingGameName = "duskhammer";
