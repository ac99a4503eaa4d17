// The process-wide function pointers the loader binds by name. The FFmpeg
// headers give the types only; nothing here links against FFmpeg. Every list
// is an X-macro so that the pointers, their lookup table and the unbinding
// cannot drift apart.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace framory::ff::sig {
// libmyutil and SDL ship no headers we build against; their signatures.
FILE* my_fopen(const char*, const char*);
// The declarations in this namespace are used only inside decltype, so they need no definition at
// link time. The lookup goes by name alone: a signature that differs from the library's still
// binds and only goes wrong when called.
int my_fclose(FILE*);
size_t my_fread(void*, size_t, size_t, FILE*);
size_t my_fwrite(const void*, size_t, size_t, FILE*);
int my_fseek(FILE*, long, int);
long my_ftell(FILE*);
// Nothing in this declaration asks the compiler to match the arguments against the format string,
// so callers must get the types right themselves.
int my_fprintf(FILE*, const char*, ...);
int my_snprintf(char*, size_t, const char*, ...);
int my_vsprintf(char*, const char*, va_list);
double my_strtod(const char*, char**);
long my_strtol(const char*, char**, int);
char* my_strtok(char*, const char*);
int SDL_Init(unsigned);
void SDL_Quit();
const char* SDL_GetError();
// avdevice is a table row the program never loads; its header is not
// needed for the two calls bound there.
unsigned avdevice_version();
// The loader calls this through its pointer right after the avdevice row is bound.
void avdevice_register_all();
} // namespace framory::ff::sig

// A name added to a list gets its pointer, its definition and its lookup entry from that one line.
// It also becomes mandatory: if the library does not export it, the whole library fails to load.
// The av_packet functions are exported by libavcodec, which is why they stand here and not with
// avutil.
#define FRAMORY_AVCODEC_EXPORTS(X)   \
    X(avcodec_find_decoder)          \
    X(avcodec_descriptor_get)        \
    X(avcodec_alloc_context3)        \
    X(avcodec_free_context)          \
    X(avcodec_parameters_to_context) \
    X(avcodec_open2)                 \
    X(avcodec_send_packet)           \
    X(avcodec_receive_frame)         \
    X(avcodec_flush_buffers)         \
    X(av_packet_alloc)               \
    X(av_packet_free)                \
    X(av_packet_unref)

#define FRAMORY_AVDEVICE_EXPORTS(X) \
    X(avdevice_version)             \
    X(avdevice_register_all)

// Loaded only when a video needs its filters (tone mapping of HDR video).
#define FRAMORY_AVFILTER_EXPORTS(X) \
    X(avfilter_version)             \
    X(avfilter_get_by_name)         \
    X(avfilter_graph_alloc)         \
    X(avfilter_graph_free)          \
    X(avfilter_graph_create_filter) \
    X(avfilter_graph_parse_ptr)     \
    X(avfilter_graph_config)        \
    X(avfilter_inout_alloc)         \
    X(avfilter_inout_free)          \
    X(av_buffersrc_add_frame_flags) \
    X(av_buffersink_get_frame)

// Once this row is bound the loader also calls RegisterUnicodeProtocol, so that step can count on
// these pointers being set.
#define FRAMORY_AVFORMAT_EXPORTS(X) \
    X(avformat_alloc_context)       \
    X(avformat_free_context)        \
    X(avformat_open_input)          \
    X(avformat_close_input)         \
    X(avformat_find_stream_info)    \
    X(av_find_input_format)         \
    X(av_probe_input_format2)       \
    X(av_read_frame)                \
    X(av_seek_frame)                \
    X(avio_alloc_context)           \
    X(avio_context_free)            \
    X(avformat_index_get_entry_from_timestamp)

// Only exported functions can be listed; a static inline helper from the headers has no symbol for
// dlsym to find. The loader installs its log sink after this row is bound.
#define FRAMORY_AVUTIL_EXPORTS(X) \
    X(av_log)                     \
    X(av_log_set_callback)        \
    X(av_log_default_callback)    \
    X(av_malloc)                  \
    X(av_free)                    \
    X(av_freep)                   \
    X(av_rescale_q)               \
    X(av_dict_get)                \
    X(av_frame_alloc)             \
    X(av_frame_free)              \
    X(av_frame_clone)             \
    X(av_frame_unref)             \
    X(av_frame_move_ref)          \
    X(av_image_get_buffer_size)   \
    X(av_image_fill_arrays)       \
    X(av_pix_fmt_desc_get)        \
    X(av_strdup)                  \
    X(av_frame_get_side_data)

// The order within a list decides only the order of binding, and so which of several absent names
// is reported.
#define FRAMORY_SWSCALE_EXPORTS(X) \
    X(sws_getCachedContext)        \
    X(sws_scale)                   \
    X(sws_freeContext)             \
    X(sws_setColorspaceDetails)    \
    X(sws_getColorspaceDetails)    \
    X(sws_getCoefficients)

// Each name here also needs a declaration in sig, or the pointer's type cannot be formed.
#define FRAMORY_MYUTIL_EXPORTS(X) \
    X(my_fclose)                  \
    X(my_fopen)                   \
    X(my_fprintf)                 \
    X(my_fread)                   \
    X(my_fseek)                   \
    X(my_ftell)                   \
    X(my_fwrite)                  \
    X(my_snprintf)                \
    X(my_strtod)                  \
    X(my_strtok)                  \
    X(my_strtol)                  \
    X(my_vsprintf)

#define FRAMORY_SDL_EXPORTS(X) \
    X(SDL_Init)                \
    X(SDL_Quit)                \
    X(SDL_GetError)

namespace framory::ff {
// For av_free this declares a pointer of type void (*)(void*). The leading :: selects the function
// from the FFmpeg header; without it, a repeated declaration inside ff would find the pointer of
// the same name and produce a pointer to a pointer.
#define FRAMORY_DECLARE_EXPORT(name) extern decltype(&::name) name;
// Same as above with the type taken from sig: my_fclose becomes an int (*)(FILE*).
#define FRAMORY_DECLARE_OWN_EXPORT(name) extern decltype(&sig::name) name;
// Each list must be expanded with the same kind of macro here and where the pointers are defined.
// The pointers are null until their library is bound, and again after it is unloaded, so callers
// must load the library first.
FRAMORY_AVCODEC_EXPORTS(FRAMORY_DECLARE_EXPORT)
FRAMORY_AVFORMAT_EXPORTS(FRAMORY_DECLARE_EXPORT)
FRAMORY_AVUTIL_EXPORTS(FRAMORY_DECLARE_EXPORT)
FRAMORY_SWSCALE_EXPORTS(FRAMORY_DECLARE_EXPORT)
FRAMORY_AVDEVICE_EXPORTS(FRAMORY_DECLARE_OWN_EXPORT)
FRAMORY_AVFILTER_EXPORTS(FRAMORY_DECLARE_EXPORT)
FRAMORY_MYUTIL_EXPORTS(FRAMORY_DECLARE_OWN_EXPORT)
FRAMORY_SDL_EXPORTS(FRAMORY_DECLARE_OWN_EXPORT)
#undef FRAMORY_DECLARE_EXPORT
#undef FRAMORY_DECLARE_OWN_EXPORT
} // namespace framory::ff
