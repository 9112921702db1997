// SPDX-License-Identifier: GPL-3.0-or-later
// A weston module that gives the compositor one seat with a keyboard and
// types on it what a test writes to a FIFO, so a Wayland client receives
// real key events (with their serials) from the compositor, as from a
// keyboard. The headless backend has no input devices of its own.
//
// The FIFO is named by WESTON_KEYS_FIFO in weston's environment. Each line
// is "KEYCODE STATE": an evdev key code and 1 (pressed) or 0 (released).
#include <errno.h>
#include <fcntl.h>
#include <libweston/libweston.h>
#include <libweston/zalloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

// Exported by libweston for backends; not in its public headers.
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec,
                      const char* seat_name);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void weston_seat_release(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

int wet_module_init(struct weston_compositor* ec, int* argc, char* argv[]);

struct keys {
  struct weston_seat seat;
  struct wl_event_source* source;
  struct wl_listener destroy;
  int fd;
  char line[256];
  size_t used;
};

static void type_line(struct keys* keys, const char* line) {
  unsigned key = 0;
  int pressed = 0;
  if (sscanf(line, "%u %d", &key, &pressed) != 2) {
    weston_log("weston_keys: ignored line \"%s\"\n", line);
    return;
  }
  struct timespec now;
  weston_compositor_get_time(&now);
  notify_key(&keys->seat, &now, key,
             pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
             STATE_UPDATE_AUTOMATIC);
}

static int on_readable(int fd, uint32_t mask, void* data) {
  (void)mask;
  struct keys* keys = data;
  for (;;) {
    ssize_t n = read(fd, keys->line + keys->used, sizeof keys->line - 1 - keys->used);
    if (n <= 0) break;
    keys->used += (size_t)n;
    char* end;
    while ((end = memchr(keys->line, '\n', keys->used)) != NULL) {
      *end = '\0';
      type_line(keys, keys->line);
      size_t rest = keys->used - (size_t)(end + 1 - keys->line);
      memmove(keys->line, end + 1, rest);
      keys->used = rest;
    }
    if (keys->used == sizeof keys->line - 1) keys->used = 0;  // no line that long
  }
  return 0;
}

static void on_destroy(struct wl_listener* listener, void* data) {
  (void)data;
  struct keys* keys = wl_container_of(listener, keys, destroy);
  wl_list_remove(&keys->destroy.link);
  wl_event_source_remove(keys->source);
  close(keys->fd);
  weston_seat_release(&keys->seat);
  free(keys);
}

WL_EXPORT int wet_module_init(struct weston_compositor* ec, int* argc, char* argv[]) {
  (void)argc;
  (void)argv;
  const char* path = getenv("WESTON_KEYS_FIFO");
  if (path == NULL) {
    weston_log("weston_keys: WESTON_KEYS_FIFO is not set\n");
    return -1;
  }
  struct keys* keys = zalloc(sizeof *keys);
  if (keys == NULL) return -1;
  // Read and write, so the FIFO never reads as closed between writers.
  keys->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (keys->fd < 0) {
    weston_log("weston_keys: cannot open %s: %s\n", path, strerror(errno));
    free(keys);
    return -1;
  }
  weston_seat_init(&keys->seat, ec, "default");
  if (weston_seat_init_keyboard(&keys->seat, NULL) < 0) {
    weston_seat_release(&keys->seat);
    close(keys->fd);
    free(keys);
    return -1;
  }
  keys->source = wl_event_loop_add_fd(wl_display_get_event_loop(ec->wl_display), keys->fd,
                                      WL_EVENT_READABLE, on_readable, keys);
  keys->destroy.notify = on_destroy;
  wl_signal_add(&ec->destroy_signal, &keys->destroy);
  weston_log("weston_keys: typing from %s\n", path);
  return 0;
}
