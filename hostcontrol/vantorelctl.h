/* vantorelctl: the control a web page host embeds to run Vantorel inside its window.
 *
 * The library exports one function, vantorelctl_api(), which answers a table of
 * functions for an interface version. A host creates a control, gives it the page's
 * parameters, creates its window inside one of its own X windows, calls the page's
 * methods by name or id, and releases it. The control unpacks the game, starts it
 * inside its window, relays the page's commands to the game and hands the game's
 * event texts to the host as script for the page.
 *
 * Threads: every function is called on one thread, the host's. The control runs a
 * thread of its own to start and watch the game; it reaches the host only through
 * the descriptor: when that is readable, the host calls dispatch() on its thread,
 * and the callbacks run from there (or from release()).
 *
 * Windows are X window ids. Texts are UTF-8 and zero-terminated.
 */
#ifndef VANTORELCTL_H
#define VANTORELCTL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VANTORELCTL_ABI_VERSION 1

/* Result codes (the automation codes' numbers). */
typedef uint32_t vantorelctl_status;
#define VANTORELCTL_OK 0x00000000u
#define VANTORELCTL_FALSE 0x00000001u
#define VANTORELCTL_MEMBER_NOT_FOUND 0x80020003u
#define VANTORELCTL_TYPE_MISMATCH 0x80020005u
#define VANTORELCTL_UNKNOWN_NAME 0x80020006u
#define VANTORELCTL_BAD_VAR_TYPE 0x80020008u
#define VANTORELCTL_BAD_INDEX 0x8002000Bu
#define VANTORELCTL_BAD_PARAM_COUNT 0x8002000Eu
#define VANTORELCTL_NULL_POINTER 0x80004003u
#define VANTORELCTL_FAILED 0x80004005u

/* Dispatch ids: the argument name "xml" and the eleven methods. */
enum {
  VANTORELCTL_ID_XML = 0,
  VANTORELCTL_ID_GAME_CONTINUE = 1,
  VANTORELCTL_ID_GAME_MENU = 2,
  VANTORELCTL_ID_MUTE_ON = 3,
  VANTORELCTL_ID_MUTE_OFF = 4,
  VANTORELCTL_ID_PAUSE_ON = 5,
  VANTORELCTL_ID_PAUSE_OFF = 6,
  VANTORELCTL_ID_GAME_START = 7,
  VANTORELCTL_ID_RESTART_GAME = 8,
  VANTORELCTL_ID_SESSION_START = 9,
  VANTORELCTL_ID_LOAD_GAME = 10,
  VANTORELCTL_ID_CUSTOM_RETURN = 11,
  VANTORELCTL_ID_UNKNOWN = -1
};

typedef enum vantorelctl_type {
  VANTORELCTL_EMPTY = 0,
  VANTORELCTL_TEXT = 1,
  VANTORELCTL_INT = 2,
  VANTORELCTL_DOUBLE = 3,
  VANTORELCTL_BOOL = 4,
  VANTORELCTL_OBJECT = 5 /* a page object: never converts to a text */
} vantorelctl_type;

typedef struct vantorelctl_variant {
  int32_t type;     /* a vantorelctl_type */
  const char* text; /* VANTORELCTL_TEXT; null reads as "" */
  int64_t integer;  /* VANTORELCTL_INT */
  double real;      /* VANTORELCTL_DOUBLE */
  int boolean;      /* VANTORELCTL_BOOL */
  void* object;     /* VANTORELCTL_OBJECT */
} vantorelctl_variant;

/* The arguments of one call. */
typedef struct vantorelctl_args {
  const vantorelctl_variant* items;
  unsigned count;
} vantorelctl_args;

/* What the control tells about its interface. */
typedef struct vantorelctl_method_info {
  int32_t id;
  const char* name;
  unsigned arg_count;   /* 0 or 1 */
  const char* arg_name; /* "xml", or null */
} vantorelctl_method_info;

typedef struct vantorelctl_type_info {
  const char* interface_name;
  unsigned method_count;
  const vantorelctl_method_info* methods;
} vantorelctl_type_info;

typedef enum vantorelctl_state {
  VANTORELCTL_STATE_IDLE = 0,    /* no window yet: nothing started */
  VANTORELCTL_STATE_LOADING = 1, /* unpacking or starting the game */
  VANTORELCTL_STATE_RUNNING = 2, /* the game's window is inside the control's */
  VANTORELCTL_STATE_ENDED = 3,   /* the game ran and has ended */
  VANTORELCTL_STATE_FAILED = 4   /* the game ended, or was never started, without running */
} vantorelctl_state;

typedef struct vantorelctl vantorelctl;

/* Answers the page parameter `name`: nonzero with *value set when the page gives it. */
typedef int (*vantorelctl_param_reader)(void* context, const char* name, const char** value);
/* Receives one text; the text lives only during the call. */
typedef void (*vantorelctl_text_sink)(void* context, const char* text);

typedef struct vantorelctl_api_v1 {
  unsigned size; /* sizeof(vantorelctl_api_v1) */

  vantorelctl* (*create)(void);
  /* Ends the game (asks it to quit, then less politely), destroys the window, deletes
   * the game's files and frees the control. Returns within about eight seconds.
   * It may be called from a callback: it then returns at once, no callback runs
   * after it, and the call that ran the callback ends the game and frees the control
   * before it returns. */
  void (*release)(vantorelctl* control);

  /* Reads "DownloadUrl", "Options", "AnonymousScores", "HideLogos", "Corvex" and
   * "GameData", in that order; a parameter the page does not give keeps its value.
   * Values are checked when the game is started. Always VANTORELCTL_OK. */
  vantorelctl_status (*load_parameters)(vantorelctl* control, vantorelctl_param_reader reader, void* context);

  /* Creates the control's window inside `parent` on the display `display_name` (null:
   * $DISPLAY) and, the first time only, starts the game in it. */
  vantorelctl_status (*create_window)(vantorelctl* control, const char* display_name, unsigned long parent,
                                      int x, int y, int width, int height, unsigned long* window);

  vantorelctl_status (*ids_of_names)(vantorelctl* control, const char* const* names, unsigned count,
                                     int32_t* ids);
  /* `result` (may be null) is emptied; `arg_error` (may be null) receives the index of
   * an argument that has the wrong type. */
  vantorelctl_status (*invoke)(vantorelctl* control, int32_t id, const vantorelctl_args* args,
                               vantorelctl_variant* result, unsigned* arg_error);
  vantorelctl_status (*type_info_count)(vantorelctl* control, unsigned* count);
  vantorelctl_status (*type_info)(vantorelctl* control, unsigned index, const vantorelctl_type_info** info);

  /* A descriptor that becomes readable when dispatch() has work; -1 before the window. */
  int (*descriptor)(vantorelctl* control);
  void (*dispatch)(vantorelctl* control);

  /* The page's script: each event text of the game, to be run in the page. */
  void (*set_script_callback)(vantorelctl* control, vantorelctl_text_sink sink, void* context);
  /* One line for each refused parameter, fault and the game's exit status. */
  void (*set_diagnostics_callback)(vantorelctl* control, vantorelctl_text_sink sink, void* context);

  vantorelctl_state (*state)(vantorelctl* control);
  /* The text the window shows now ("" while the game runs). */
  const char* (*drawn_text)(vantorelctl* control);
} vantorelctl_api_v1;

/* The function table for `abi_version`, or null for a version this library lacks. */
const vantorelctl_api_v1* vantorelctl_api(int abi_version);

#ifdef __cplusplus
}
#endif

#endif /* VANTORELCTL_H */
