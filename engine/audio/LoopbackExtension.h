// The sound library's loopback extension (mixing into memory on request, for tests): from the
// library's extension header where it ships one. The browser's sound library has neither the
// header nor the extension; there the names AudioDevice uses are declared from the extension's
// published definition, so the same code compiles and finds the extension absent at run time.
#pragma once

#include <AL/alc.h>

#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#ifndef ALC_SOFT_loopback
#define ALC_SOFT_loopback 1
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_MONO_SOFT 0x1500
#define ALC_STEREO_SOFT 0x1501
// (That library's calls have no calling-convention macro: there is only one convention.)
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean (*LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#endif
