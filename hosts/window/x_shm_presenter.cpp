#include "hosts/window/x_shm_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "display/dac_colour.h"
#include "display/frame_scaler.h"
#include "hosts/window/fps_overlay.h"
#include "hosts/window/surface_presenter.h"
#include "hosts/window/x_connection_loss.h"

namespace window {

namespace {
// A server that has not copied an image after this long is not going to:
// the window goes on by SDL's path instead of waiting for ever.
constexpr auto kCompletionTimeout = std::chrono::seconds(2);
constexpr int kPollSliceMs = 20;
constexpr int kDepth = 24;  // the only visual drawn here: 0x00RRGGBB

// X errors on our own connection are noted, not fatal; errors on any other
// connection (SDL's) go to the handler that was there before (one process
// has one handler).
Display* trapped_display = nullptr;
bool trapped_error = false;
XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (display == trapped_display) {
    trapped_error = true;
    return 0;
  }
  return previous_handler ? previous_handler(display, error) : 0;
}

// A server that has gone makes the next write to it raise SIGPIPE, which
// would end the process before Xlib could call the handler that says the
// connection is lost (and finishes a recording under way). Our connection
// writes every frame, so SIGPIPE is held off around its calls and one they
// raised is taken back: the failed write then reaches that handler.
class SigpipeHeldOff {
 public:
  SigpipeHeldOff() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    held_ = !sigismember(&old_, SIGPIPE);
  }
  ~SigpipeHeldOff() {
    if (!held_) return;  // blocked already by someone else: theirs to take
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
      const timespec now{};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeldOff(const SigpipeHeldOff&) = delete;
  SigpipeHeldOff& operator=(const SigpipeHeldOff&) = delete;

 private:
  sigset_t pipe_{}, old_{};
  bool held_ = false;
};

// One shared-memory image the size of the window.
struct ShmImage {
  ShmImage() { segment.shmid = -1; }
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  bool attached = false;
  bool in_flight = false;  // sent, and the server has not said it has copied it
  bool bars = false;       // the black bars around the picture are drawn
};

class XShmPresenter : public WindowPresenter {
 public:
  XShmPresenter(SDL_Window* window, Display* x, ::Window target, Visual* visual)
      : window_(window), x_(x), target_(target), visual_(visual) {
    completion_type_ = XShmGetEventBase(x_) + ShmCompletion;
    gc_ = XCreateGC(x_, target_, 0, nullptr);
  }
  ~XShmPresenter() override { release(); }
  XShmPresenter(const XShmPresenter&) = delete;
  XShmPresenter& operator=(const XShmPresenter&) = delete;

  // Whether images of the window's size can be made and attached: a remote
  // server refuses the attach.
  bool usable() {
    SigpipeHeldOff held;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return resize(w, h);
  }

  bool show(const std::uint8_t* vram, const std::uint8_t* dac, bool whole) override {
    if (fallback_) {
      fallback_->set_overlay(overlay_);
      fallback_->set_notice(notice_);
      return fallback_->show(vram, dac, whole);
    }
    bool shown;
    {
      SigpipeHeldOff held;
      shown = show_by_shm(vram, dac, whole);
      if (!shown) release();
    }
    if (!shown) {
      fallback_ = std::make_unique<SurfacePresenter>(window_);
      fallback_->set_overlay(overlay_);
      fallback_->set_notice(notice_);
      return fallback_->show(vram, dac, true);
    }
    return true;
  }
  const char* name() const override { return "surface"; }
  std::string description() const override {
    return fallback_ ? fallback_->description()
                     : "the CPU scales into X shared memory, sent without waiting for the server";
  }

 private:
  bool show_by_shm(const std::uint8_t* vram, const std::uint8_t* dac, bool whole) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return true;  // nothing to draw into yet
    if ((w != width_ || h != height_) && !resize(w, h)) return false;
    if (whole)
      for (ShmImage& i : images_) i.bars = false;
    ShmImage& image = images_[next_];
    if (!wait_until_copied(image)) return false;
    const auto colour = display::dac_colours(dac, [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
      return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    });
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.image->data);
    const int pitch = image.image->bytes_per_line;
    const bool all = !image.bars;
    if (all)
      scaler_.draw(vram, colour.data(), 0, pixels, pitch);
    else
      scaler_.draw_picture(vram, colour.data(), pixels, pitch);
    draw_overlay_text(pixels, pitch, scaler_.picture(), overlay_, 0xffffff, 0);
    draw_overlay_text(pixels, pitch, scaler_.picture(), notice_, 0xffffff, 0, OverlayCorner::bottom_left);
    image.bars = true;
    const display::FrameScaler::Rect& p = scaler_.picture();
    const bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    if (all || sends_whole_surface(p, w, h, fullscreen))
      XShmPutImage(x_, target_, gc_, image.image, 0, 0, 0, 0, w, h, True);
    else if (p.w > 0 && p.h > 0)
      XShmPutImage(x_, target_, gc_, image.image, p.x, p.y, p.x, p.y, p.w, p.h, True);
    else
      return true;
    image.in_flight = true;
    XFlush(x_);
    next_ = (next_ + 1) % images_.size();
    return !trapped_error;
  }

  // Takes in the completion events that have come, without waiting: one
  // read of the connection (our connection gets no other events).
  void take_completions() {
    for (int queued = XEventsQueued(x_, QueuedAfterReading); queued > 0; --queued) {
      XEvent event;
      XNextEvent(x_, &event);
      if (event.type != completion_type_) continue;
      const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
      for (ShmImage& i : images_)
        if (i.image && i.segment.shmseg == done.shmseg) i.in_flight = false;
    }
  }

  bool wait_until_copied(ShmImage& image) {
    // Each read takes in every completion that has come, so the image sent
    // two frames ago is mostly known to be copied without a read.
    if (!image.in_flight) return !trapped_error;
    const auto give_up = std::chrono::steady_clock::now() + kCompletionTimeout;
    take_completions();
    while (image.in_flight) {
      if (trapped_error || std::chrono::steady_clock::now() > give_up) return false;
      pollfd ready{ConnectionNumber(x_), POLLIN, 0};
      poll(&ready, 1, kPollSliceMs);
      take_completions();
    }
    return !trapped_error;
  }

  // New images for a window of w x h; the old ones go (the server has
  // taken every put before the detach that follows it).
  bool resize(int w, int h) {
    free_images();
    width_ = height_ = 0;
    if (w <= 0 || h <= 0) return false;
    trapped_display = x_;
    trapped_error = false;
    for (ShmImage& i : images_) {
      i.image = XShmCreateImage(x_, visual_, kDepth, ZPixmap, nullptr, &i.segment, w, h);
      if (!i.image) return false;
      const bool our_pixels = i.image->bits_per_pixel == 32 &&
                              i.image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
      if (!our_pixels) return false;
      i.segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(i.image->bytes_per_line) * h, IPC_CREAT | 0600);
      if (i.segment.shmid < 0) return false;
      i.segment.shmaddr = static_cast<char*>(shmat(i.segment.shmid, nullptr, 0));
      if (i.segment.shmaddr == reinterpret_cast<char*>(-1)) {
        i.segment.shmaddr = nullptr;
        return false;
      }
      i.image->data = i.segment.shmaddr;
      i.segment.readOnly = False;
      XShmAttach(x_, &i.segment);
      i.attached = true;
    }
    XSync(x_, False);  // the attach's answer: a remote server refuses it
    // Gone from the system once both sides have let go.
    for (ShmImage& i : images_) {
      shmctl(i.segment.shmid, IPC_RMID, nullptr);
      i.segment.shmid = -1;
    }
    if (trapped_error) return false;
    scaler_.set_target(w, h);
    width_ = w;
    height_ = h;
    return true;
  }

  void free_images() {
    for (ShmImage& i : images_) {
      if (!i.image) continue;
      if (i.attached) XShmDetach(x_, &i.segment);
      if (i.segment.shmaddr) shmdt(i.segment.shmaddr);
      // A segment made by a resize that failed half way is marked too.
      if (i.segment.shmid >= 0) shmctl(i.segment.shmid, IPC_RMID, nullptr);
      i.image->data = nullptr;  // not Xlib's to free
      XDestroyImage(i.image);
      i = ShmImage{};
    }
  }

  // Lets go of the server's resources and our connection (not when the
  // connection is lost: nothing may be asked of it then).
  void release() {
    if (!x_) return;
    SigpipeHeldOff held;
    if (!x_connection_lost()) {
      // An error about what is freed here (the window it was drawn on gone
      // with its owner) is noted on our connection like any other, whatever
      // handler SDL has put back since.
      const XErrorHandler current = XSetErrorHandler(on_x_error);
      if (current != on_x_error) previous_handler = current;
      trapped_display = x_;
      free_images();
      XFreeGC(x_, gc_);
      XSync(x_, False);
      XCloseDisplay(x_);
      XSetErrorHandler(current);
    }
    if (trapped_display == x_) trapped_display = nullptr;
    x_ = nullptr;
  }

  SDL_Window* window_;
  Display* x_;
  ::Window target_;
  Visual* visual_;
  GC gc_{};
  int completion_type_ = 0;
  std::array<ShmImage, 2> images_{};
  std::size_t next_ = 0;
  int width_ = 0, height_ = 0;
  display::FrameScaler scaler_;
  std::unique_ptr<SurfacePresenter> fallback_;  // after an X error
};

// A display on this machine: shared memory reaches the server only there.
bool is_local(const char* name) {
  return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}
}  // namespace

std::unique_ptr<WindowPresenter> make_cpu_presenter(SDL_Window* window) {
  auto by_sdl = [window] { return std::make_unique<SurfacePresenter>(window); };
  const char* wanted_shm = std::getenv("MODE13_XSHM");
  if (wanted_shm && std::strcmp(wanted_shm, "0") == 0) return by_sdl();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return by_sdl();
  const char* name = DisplayString(info.info.x11.display);
  if (!is_local(name)) return by_sdl();
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return by_sdl();
  const Visual* v = attributes.visual;
  // The pixels SDL's surface would hold there too (SDL takes DirectColor
  // visuals, Xvfb's first at depth 24, by their masks as well).
  const bool colour = v->c_class == TrueColor || v->c_class == DirectColor;
  if (attributes.depth != kDepth || !colour || v->red_mask != 0xFF0000 ||
      v->green_mask != 0x00FF00 || v->blue_mask != 0x0000FF)
    return by_sdl();
  Display* x = XOpenDisplay(name);
  if (!x) return by_sdl();
  if (!XShmQueryExtension(x)) {
    XCloseDisplay(x);
    return by_sdl();
  }
  // Again for each window: SDL puts back the handler it found when its
  // video ends, and may start again.
  const XErrorHandler current = XSetErrorHandler(on_x_error);
  if (current != on_x_error) previous_handler = current;
  // The visual is the same object on our connection: look it up by its id.
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int count = 0;
  XVisualInfo* found = XGetVisualInfo(x, VisualIDMask, &wanted, &count);
  if (!found || count < 1) {
    if (found) XFree(found);
    XCloseDisplay(x);
    return by_sdl();
  }
  Visual* visual = found->visual;
  XFree(found);
  auto shm = std::make_unique<XShmPresenter>(window, x, info.info.x11.window, visual);
  if (!shm->usable()) return by_sdl();
  return shm;
}

}  // namespace window
