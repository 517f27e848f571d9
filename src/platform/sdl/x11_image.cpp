#include "platform/sdl/x11_image.h"

#ifdef VOKRA_HAVE_XCB_SHM

// clang-format off
// Our headers come before Xlib's, whose macros (None, Status, ...) would
// clash with them.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <utility>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
// clang-format on

namespace vokra::platform {
namespace {

// The shift of a colour mask of 8 bits; -1 for any other mask.
int ShiftOf(uint32_t mask) {
  if (mask == 0) return -1;
  const int shift = std::countr_zero(mask);
  return (mask >> shift) == 0xFF ? shift : -1;
}

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The visual with that id on the connection's screens, and its depth.
const xcb_visualtype_t* FindVisual(xcb_connection_t* connection,
                                   xcb_visualid_t id, uint8_t& depthOut) {
  xcb_screen_iterator_t screen =
      xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (; screen.rem > 0; xcb_screen_next(&screen)) {
    xcb_depth_iterator_t depth =
        xcb_screen_allowed_depths_iterator(screen.data);
    for (; depth.rem > 0; xcb_depth_next(&depth)) {
      xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
      for (; visual.rem > 0; xcb_visualtype_next(&visual)) {
        if (visual.data->visual_id == id) {
          depthOut = depth.data->depth;
          return visual.data;
        }
      }
    }
  }
  return nullptr;
}

// Whether the server's images of that depth are 32 bits a pixel.
bool ThirtyTwoBitsAPixel(xcb_connection_t* connection, uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup);
  for (; format.rem > 0; xcb_format_next(&format)) {
    if (format.data->depth == depth) return format.data->bits_per_pixel == 32;
  }
  return false;
}

// Whether the connection is a local socket, not one over the network.
bool OnThisMachine(xcb_connection_t* connection) {
  if (xcb_connection_has_error(connection) != 0) return false;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(xcb_get_file_descriptor(connection),
                     reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

class Image final : public X11WindowImage {
 public:
  Image(xcb_connection_t* connection, xcb_window_t window)
      : connection_(connection), window_(window) {}

  ~Image() override {
    Release();
    if (gc_ != 0) xcb_free_gc(connection_, gc_);
    xcb_disconnect(connection_);
  }

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // True when the server shares memory with us, the window's pixels are 32
  // bits with a byte to each colour, and a first picture could be made.
  bool Open(int width, int height) {
    if (xcb_connection_has_error(connection_) != 0) return false;
    const xcb_query_extension_reply_t* shm =
        xcb_get_extension_data(connection_, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0) return false;
    completion_ = static_cast<uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window_),
            nullptr));
    if (!attributes) return false;
    const xcb_visualtype_t* visual =
        FindVisual(connection_, attributes->visual, depth_);
    // SDL gives its windows a direct-colour visual where there is one, with
    // colour maps that pass each value through, as true colour does.
    if (visual == nullptr || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                              visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
      return false;
    red_ = ShiftOf(visual->red_mask);
    green_ = ShiftOf(visual->green_mask);
    blue_ = ShiftOf(visual->blue_mask);
    if (red_ < 0 || green_ < 0 || blue_ < 0 ||
        !ThirtyTwoBitsAPixel(connection_, depth_) ||
        xcb_get_setup(connection_)->image_byte_order !=
            XCB_IMAGE_ORDER_LSB_FIRST ||
        std::endian::native != std::endian::little)
      return false;
    gc_ = xcb_generate_id(connection_);
    // A copy reports what it could not copy (GraphicsExpose).
    const uint32_t exposures = 1;
    Reply<xcb_generic_error_t> error(xcb_request_check(
        connection_,
        xcb_create_gc_checked(connection_, gc_, window_,
                              XCB_GC_GRAPHICS_EXPOSURES, &exposures)));
    if (error) {
      gc_ = 0;
      return false;
    }
    return Acquire(width, height) != nullptr;
  }

  const Pixels* Acquire(int width, int height) override {
    if (failed_ || width <= 0 || height <= 0) return nullptr;
    if (memory_ != nullptr && width == pixels_.width &&
        height == pixels_.height) {
      WaitUntilRead();
      return failed_ ? nullptr : &pixels_;
    }
    Release();
    return Make(width, height) ? &pixels_ : nullptr;
  }

  uint64_t generation() const override { return generation_; }

  uint32_t MapRgb(uint8_t r, uint8_t g, uint8_t b) const override {
    return uint32_t{r} << red_ | uint32_t{g} << green_ | uint32_t{b} << blue_;
  }

  bool Show(std::span<const AreaRect> rects) override {
    if (failed_ || memory_ == nullptr) return false;
    // Only the last update asks for a completion: the server carries the
    // requests out in order.
    std::optional<AreaRect> held;
    for (const AreaRect& rect : rects) {
      const AreaRect r = Clipped(rect);
      if (r.width <= 0) continue;
      if (held) Put(*held, false);
      held = r;
    }
    if (held) {
      Put(*held, true);
      ++unread_;
    }
    if (xcb_flush(connection_) <= 0) failed_ = true;
    return !failed_;
  }

  void Copy(const AreaCopy& copy) override {
    if (failed_ || memory_ == nullptr) return;
    xcb_copy_area(connection_, window_, window_, gc_,
                  static_cast<int16_t>(copy.from.left),
                  static_cast<int16_t>(copy.from.top),
                  static_cast<int16_t>(copy.toLeft),
                  static_cast<int16_t>(copy.toTop),
                  static_cast<uint16_t>(copy.from.width),
                  static_cast<uint16_t>(copy.from.height));
  }

  bool TakeMissingPicture() override { return std::exchange(lost_, false); }

 private:
  // The rectangle cut to the picture; of no width when nothing is left.
  AreaRect Clipped(const AreaRect& r) const {
    const int left = std::max(0, r.left), top = std::max(0, r.top);
    const int right = std::min(pixels_.width, r.left + r.width);
    const int bottom = std::min(pixels_.height, r.top + r.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
  }

  void Put(const AreaRect& r, bool completion) {
    xcb_shm_put_image(
        connection_, window_, gc_, static_cast<uint16_t>(pixels_.width),
        static_cast<uint16_t>(pixels_.height), static_cast<uint16_t>(r.left),
        static_cast<uint16_t>(r.top), static_cast<uint16_t>(r.width),
        static_cast<uint16_t>(r.height), static_cast<int16_t>(r.left),
        static_cast<int16_t>(r.top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP,
        completion ? 1 : 0, segment_, 0);
  }

  // The server sends a completion for each show once it has read the
  // picture. They are taken in without waiting; where one is still out, a
  // round trip makes sure of it (an update the server refused, with an
  // error, has none).
  void WaitUntilRead() {
    TakeEvents();
    if (unread_ == 0 || failed_) return;
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(
        connection_, xcb_get_input_focus(connection_), nullptr));
    if (!sync) failed_ = true;
    TakeEvents();
    unread_ = 0;
  }

  // Completions, and errors: an update refused (the window gone) makes the
  // image of no more use. No other events are asked for.
  void TakeEvents() {
    while (unread_ > 0) {
      Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
      if (!event) break;
      const uint8_t type = event->response_type & 0x7F;
      if (type == completion_)
        --unread_;
      else if (type == XCB_GRAPHICS_EXPOSURE)
        lost_ = true;
      else if (type == 0)
        failed_ = true;
    }
    if (xcb_connection_has_error(connection_) != 0) failed_ = true;
  }

  bool Make(int width, int height) {
    const size_t pitch = static_cast<size_t>(width) * 4;
    const size_t bytes = pitch * static_cast<size_t>(height);
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    // A server on another machine cannot attach: the error comes back to
    // the check. The segment goes once both sides have let go of it,
    // whatever happens to the program.
    segment_ = xcb_generate_id(connection_);
    Reply<xcb_generic_error_t> error(xcb_request_check(
        connection_, xcb_shm_attach_checked(connection_, segment_,
                                            static_cast<uint32_t>(id), 0)));
    shmctl(id, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(connection_) != 0) {
      shmdt(memory);
      segment_ = 0;
      return false;
    }
    memory_ = memory;
    pixels_ = {memory, static_cast<int>(pitch), width, height};
    ++generation_;
    return true;
  }

  void Release() {
    if (memory_ == nullptr) return;
    // The server may still be reading the picture for the last update;
    // the detach is carried out after it, and answered before the memory
    // goes.
    xcb_shm_detach(connection_, segment_);
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(
        connection_, xcb_get_input_focus(connection_), nullptr));
    shmdt(memory_);
    memory_ = nullptr;
    segment_ = 0;
    pixels_ = {};
    unread_ = 0;
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  uint8_t depth_ = 0;
  int red_ = 0, green_ = 0, blue_ = 0;
  xcb_gcontext_t gc_ = 0;
  uint8_t completion_ = 0;
  xcb_shm_seg_t segment_ = 0;
  void* memory_ = nullptr;
  Pixels pixels_;
  uint64_t generation_ = 0;
  int unread_ = 0;  // shows sent whose completion has not come in
  bool failed_ = false;
  bool lost_ = false;  // a copy missed parts of the window
};

}  // namespace

std::unique_ptr<X11WindowImage> X11WindowImage::ForWindow(SDL_Window* window) {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  // A connection of its own, on the server SDL's is on; SDL's requests
  // (the window's creation among them) are carried out first.
  Display* display = info.info.x11.display;
  XSync(display, False);
  xcb_connection_t* connection = xcb_connect(XDisplayString(display), nullptr);
  if (connection == nullptr) return nullptr;
  auto image = std::make_unique<Image>(
      connection, static_cast<xcb_window_t>(info.info.x11.window));
  // Only a server on this machine shares its memory. One reached over the
  // network (a forwarded display among them) would look the segment's
  // number up among its own machine's segments.
  if (!OnThisMachine(connection)) return nullptr;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (!image->Open(width, height)) return nullptr;
  return image;
}

}  // namespace vokra::platform

#else  // built without X11's shared-memory images

namespace vokra::platform {

std::unique_ptr<X11WindowImage> X11WindowImage::ForWindow(SDL_Window*) {
  return nullptr;
}

}  // namespace vokra::platform

#endif
