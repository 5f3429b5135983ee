/* miniaudio's implementation, compiled once for the whole library. */
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
