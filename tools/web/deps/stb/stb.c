/* The implementations of the stb headers the engine includes, compiled once into libstb.a as
 * Debian's libstb does for the desktop. Add a header here when the engine starts using it. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

/* Last: its implementation ends by undefining short macro names of its own. */
#include <stb_vorbis.h>
