/*
 * Points at a do-nothing link until the World's module installs its own.
 */
#include "engine/WorldLink.h"

namespace {

WorldLink gAbsentWorldLink;

} // namespace

WorldLink* gWorldLink = &gAbsentWorldLink;
