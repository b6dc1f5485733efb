#include "app/desktop/wayland_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app/desktop/scaled_rows.h"
#include "app/desktop/window_presenter.h"
#include "render/image.h"
#include "render/palette.h"

namespace br {
namespace {

constexpr int kBuffers = 2;
// wl_surface.damage_buffer came with version 4; before it, damage is in
// surface coordinates, which are the buffer's at the scale of 1 used here.
constexpr uint32_t kDamageBufferSince = 4;

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  auto** shm = static_cast<wl_shm**>(data);
  if (*shm == nullptr && std::string_view(interface) == wl_shm_interface.name)
    *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

class WaylandPresenter final : public WindowPresenter {
 public:
  WaylandPresenter(wl_display* display, wl_surface* surface, wl_event_queue* queue, wl_shm* shm,
                   int scale)
      : display_(display), surface_(surface), queue_(queue), shm_(shm), scale_(scale),
        width_(Image::kWidth * scale), height_(Image::kHeight * scale) {}

  ~WaylandPresenter() override {
    for (Slot& slot : slots_)
      if (slot.buffer != nullptr) wl_buffer_destroy(slot.buffer);
    if (pool_ != nullptr) wl_shm_pool_destroy(pool_);
    if (map_ != nullptr) munmap(map_, pool_bytes_);
    if (fd_ >= 0) close(fd_);
    wl_shm_destroy(shm_);
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
  }
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  bool Allocate(std::string& why) {
    const size_t stride = static_cast<size_t>(width_) * 4;
    const size_t one = stride * static_cast<size_t>(height_);
    pool_bytes_ = one * kBuffers;
    fd_ = memfd_create("beatrecall-window", MFD_CLOEXEC);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(pool_bytes_)) != 0) {
      why = std::string("no shared memory for the window: ") + std::strerror(errno);
      return false;
    }
    map_ = mmap(nullptr, pool_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (map_ == MAP_FAILED) {
      map_ = nullptr;
      why = std::string("no shared memory for the window: ") + std::strerror(errno);
      return false;
    }
    pool_ = wl_shm_create_pool(shm_, fd_, static_cast<int32_t>(pool_bytes_));
    for (int i = 0; i < kBuffers; ++i) {
      Slot& slot = slots_[static_cast<size_t>(i)];
      slot.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(map_) + one * static_cast<size_t>(i));
      slot.buffer = wl_shm_pool_create_buffer(pool_, static_cast<int32_t>(one * static_cast<size_t>(i)),
                                              width_, height_, static_cast<int32_t>(stride),
                                              WL_SHM_FORMAT_XRGB8888);
      wl_buffer_add_listener(slot.buffer, &kBufferListener, &slot);
    }
    return true;
  }

  void Show(const Image& image) override {
    std::optional<RowSpan> damage = RowSpan{0, Image::kHeight - 1};
    if (!committed_.empty()) {
      damage = ChangedRows(image, committed_);
      if (!damage) return;  // the surface shows it already
    }
    Slot* slot = FreeSlot();
    if (slot == nullptr) return;  // the compositor holds both: the next frame tries again
    // The slot is behind by the frames shown from the other: bring the rows
    // that differ from what it holds up to date, or all of it.
    std::optional<RowSpan> stale = RowSpan{0, Image::kHeight - 1};
    if (!slot->shown.empty()) stale = ChangedRows(image, slot->shown);
    if (stale)
      ScaleInto(image, scale_, slot->pixels, width_ * 4, width_, (stale->last + 1) * scale_,
                stale->first * scale_);
    slot->shown = image.pixels;
    Commit(*slot, damage->first * scale_, (damage->last - damage->first + 1) * scale_);
    committed_ = image.pixels;
  }

  void ShowBackColour() override {
    Slot* slot = FreeSlot();
    if (slot == nullptr) return;
    const uint32_t back = (uint32_t{kBackColour.r} << 16) | (uint32_t{kBackColour.g} << 8) | kBackColour.b;
    std::fill(slot->pixels, slot->pixels + static_cast<size_t>(width_) * height_, back);
    slot->shown.clear();
    Commit(*slot, 0, height_);
    committed_.clear();
  }

  // The compositor keeps the surface's picture: nothing is lost to redraw.
  void Forget() override {}

 private:
  struct Slot {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;                // attached, not yet released by the compositor
    std::vector<uint32_t> shown;      // the image it holds; empty: not an image
  };

  static void OnRelease(void* data, wl_buffer*) { static_cast<Slot*>(data)->busy = false; }
  static constexpr wl_buffer_listener kBufferListener = {OnRelease};

  Slot* FreeSlot() {
    // Releases arrive on the game's own queue, read from the connection by
    // SDL's pumps or by the round trip here.
    wl_display_dispatch_queue_pending(display_, queue_);
    for (int attempt = 0; attempt < 2; ++attempt) {
      for (Slot& slot : slots_)
        if (!slot.busy) return &slot;
      if (wl_display_roundtrip_queue(display_, queue_) < 0) return nullptr;
    }
    return nullptr;
  }

  void Commit(Slot& slot, int y, int rows) {
    wl_surface_attach(surface_, slot.buffer, 0, 0);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= kDamageBufferSince)
      wl_surface_damage_buffer(surface_, 0, y, width_, rows);
    else
      wl_surface_damage(surface_, 0, y, width_, rows);
    wl_surface_commit(surface_);
    wl_display_flush(display_);
    slot.busy = true;
  }

  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_;
  wl_shm* shm_;
  int scale_, width_, height_;
  int fd_ = -1;
  void* map_ = nullptr;
  size_t pool_bytes_ = 0;
  wl_shm_pool* pool_ = nullptr;
  std::array<Slot, kBuffers> slots_{};
  std::vector<uint32_t> committed_;  // what the surface shows; empty: not an image
};

}  // namespace

std::unique_ptr<WindowPresenter> MakeWaylandPresenter(SDL_Window* window, int scale,
                                                      std::string& why) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr || info.info.wl.surface == nullptr) {
    why = "not a Wayland window";
    return nullptr;
  }
  wl_display* display = info.info.wl.display;
  // A queue of the game's own, so that SDL's dispatching never runs these
  // listeners and the round trips here never run SDL's.
  wl_event_queue* queue = wl_display_create_queue(display);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_shm* shm = nullptr;
  wl_registry_add_listener(registry, &kRegistryListener, &shm);
  wl_display_roundtrip_queue(display, queue);
  wl_registry_destroy(registry);
  if (shm == nullptr) {
    why = "the compositor offers no shared memory";
    wl_event_queue_destroy(queue);
    return nullptr;
  }
  auto presenter =
      std::make_unique<WaylandPresenter>(display, info.info.wl.surface, queue, shm, scale);
  if (!presenter->Allocate(why)) return nullptr;
  return presenter;
}

}  // namespace br
