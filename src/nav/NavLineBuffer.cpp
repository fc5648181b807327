/*
 * Holds the shared line-buffer pointer, which stays null until a renderer installs one.
 */
#include "nav/NavLineBuffer.h"

NavLineBuffer* gNavLineBuffer = nullptr;
