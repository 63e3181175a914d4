/*
 * Declares, in a C-compatible layout, four extensions: tail, audio-ports-config,
 * audio-ports-config-info and POSIX file-descriptor support. Each one is an identifier string that
 * a plug-in or host matches in get_extension, plus a table of function pointers returned for that
 * identifier. Every function in these tables takes the plug-in or host pointer first, so one
 * static table can serve any number of instances. The port-config structs are filled by the
 * plug-in on request and describe a layout the host may later select by its id.
 */
#pragma once

/*  The parts of the CLAP 1.2 ABI that the packaged 1.1 headers do not declare yet. The
    layouts and identifiers are those of the published ABI, so hosts of either version
    understand them.
*/

#include <clap/ext/audio-ports.h>
#include <clap/plugin.h>
#include <clap/string-sizes.h>

#ifdef __cplusplus
extern "C" {
#endif

//==============================================================================
static CLAP_CONSTEXPR const char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail
{
    // Returns the plug-in's tail length in samples; ClapPluginInstance computes it from the
    // processor's tail seconds and sample rate.
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

//==============================================================================
static CLAP_CONSTEXPR const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";
// Two identifiers for one table: ClapPluginInstance answers both the current and the compatibility
// string with the same audio-ports-config-info table.
static CLAP_CONSTEXPR const char CLAP_EXT_AUDIO_PORTS_CONFIG_INFO[] = "clap.audio-ports-config-info/1";
static CLAP_CONSTEXPR const char CLAP_EXT_AUDIO_PORTS_CONFIG_INFO_COMPAT[] = "clap.audio-ports-config-info/draft-0";

typedef struct clap_audio_ports_config
{
    // The value that select receives and current_config returns; ClapPluginInstance makes it equal
    // to the config's index.
    clap_id id;
    // Fixed-size buffer inside the struct, which the plug-in fills and terminates itself, so no
    // pointer crosses the boundary for the name.
    char name[CLAP_NAME_SIZE];

    uint32_t input_port_count;
    uint32_t output_port_count;

    bool has_main_input;
    uint32_t main_input_channel_count;
    // A pointer, not a copy, so it has to outlive the call; ClapPluginInstance points it at the
    // CLAP_PORT_STEREO or CLAP_PORT_MONO constants.
    const char* main_input_port_type;

    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    // Fills config for an index from 0 up to count minus one and returns false for any other
    // index.
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config_info
{
    clap_id (CLAP_ABI* current_config) (const clap_plugin_t* plugin);
    // Describes one port of any config, not only the current one, so a host can inspect a layout
    // before selecting it.
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin,
                          clap_id config_id,
                          uint32_t port_index,
                          bool is_input,
                          clap_audio_port_info_t* info);
} clap_plugin_audio_ports_config_info_t;

//==============================================================================
static CLAP_CONSTEXPR const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

enum
{
    // Separate bits so they combine, e.g. READ | WRITE gives 3.
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};

// A plain 32-bit integer rather than the enum type, so any OR of the bits above fits.
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support
{
    void (CLAP_ABI* on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    bool (CLAP_ABI* register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (CLAP_ABI* modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (CLAP_ABI* unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

#ifdef __cplusplus
}
#endif
