// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/thread_messages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// A thread's pending messages in posting order; mutex guards messages, and arrived wakes the owner
// blocked in GetMessageA after each post.
struct CMessageQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<MSG> messages;
};

// The queues of all threads that have one, by thread id.
struct CQueueRegistry {
  std::mutex mutex;
  // Held by shared_ptr so that a poster keeps the queue alive after leaving the registry lock,
  // even if its thread ends and erases the entry meanwhile.
  std::unordered_map<DWORD, std::shared_ptr<CMessageQueue>> queues;
};

// Never destroyed: a thread may still end, and unregister its queue, while
// the process runs its static destructors.
CQueueRegistry& Registry() {
  static CQueueRegistry* registry = new CQueueRegistry;
  return *registry;
}

std::atomic<DWORD> g_nextThreadId{1};
std::atomic<void (*)()> g_threadStartHook{nullptr};

// Stays 0 until the thread has an id: RunStartedThread sets it before the entry runs, and
// otherwise GetCurrentThreadId hands one out on demand.
thread_local DWORD t_threadId = 0;

// Zero is skipped because it means no id here: GetCurrentThreadId would hand out another, and
// PostThreadMessageA refuses it.
DWORD NextThreadId() {
  DWORD id = 0;
  while (id == 0) id = g_nextThreadId.fetch_add(1);  // 0 only after wrapping
  return id;
}

// The calling thread's queue; it leaves the registry when the thread ends.
class CQueueOwner {
 public:
  // Runs when the thread ends, since the owner is thread_local; messages still queued go away with
  // the last shared_ptr to the queue.
  ~CQueueOwner() {
    if (m_queue == nullptr) return;
    CQueueRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.queues.erase(m_nThreadId);
  }

  CMessageQueue& Get() {
    if (m_queue == nullptr) {
      // Taking the id here may assign one, so a queue is never registered under 0.
      m_nThreadId = GetCurrentThreadId();
      m_queue = std::make_shared<CMessageQueue>();
      CQueueRegistry& registry = Registry();
      std::lock_guard<std::mutex> lock(registry.mutex);
      registry.queues[m_nThreadId] = m_queue;
    }
    return *m_queue;
  }

 private:
  DWORD m_nThreadId = 0;
  std::shared_ptr<CMessageQueue> m_queue;
};

CMessageQueue& OwnQueue() {
  thread_local CQueueOwner owner;
  return owner.Get();
}

// With the filter 1235..1248, WM_TIMER (0x0113) is passed over while WM_QUIT is taken.
bool PassesFilter(const MSG& msg, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  if (msg.message == WM_QUIT) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// Returns the earliest match; messages outside the filter stay queued ahead of it.
std::deque<MSG>::iterator FindFirst(std::deque<MSG>& messages, UINT filterMin, UINT filterMax) {
  return std::find_if(messages.begin(), messages.end(),
                      [=](const MSG& msg) { return PassesFilter(msg, filterMin, filterMax); });
}

// A heap block carried through pthread_create's single argument.
struct CThreadStart {
  unsigned (*entry)(void*);
  void* param;
  DWORD threadId;
};

void* RunStartedThread(void* startBlock) {
  // Copied and freed before the entry runs, since the entry may run for the thread's whole life.
  const CThreadStart start = *static_cast<CThreadStart*>(startBlock);
  delete static_cast<CThreadStart*>(startBlock);
  // Set first, so the thread reports the same id that BeginThread already gave its creator.
  t_threadId = start.threadId;
  if (void (*hook)() = g_threadStartHook.load()) hook();
  start.entry(start.param);
  return nullptr;
}

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = NextThreadId();
  return t_threadId;
}

bool PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (threadId == 0) return false;
  std::shared_ptr<CMessageQueue> queue;
  {
    CQueueRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.queues.find(threadId);
    if (found == registry.queues.end()) return false;
    // The registry lock is released before the queue lock is taken, so the two are never held
    // together.
    queue = found->second;
  }
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    // With 10000 messages queued, the next post is refused and nothing already queued is dropped.
    if (queue->messages.size() >= dotlink::kPostedMessageLimit) return false;
    queue->messages.push_back(MSG{nullptr, message, wParam, lParam});
  }
  queue->arrived.notify_one();
  return true;
}

int GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (msg == nullptr || hwnd != nullptr) return -1;
  CMessageQueue& queue = OwnQueue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  auto found = queue.messages.end();
  // The predicate rescans on every wake, so spurious wakes and posts outside the filter leave it
  // waiting.
  queue.arrived.wait(lock, [&] {
    found = FindFirst(queue.messages, filterMin, filterMax);
    return found != queue.messages.end();
  });
  *msg = *found;
  queue.messages.erase(found);
  return msg->message == WM_QUIT ? 0 : 1;
}

bool PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  // The queue is made before the arguments are checked, so any call, even a refused one, lets
  // other threads post to this one.
  CMessageQueue& queue = OwnQueue();
  if (msg == nullptr || hwnd != nullptr) return false;
  std::lock_guard<std::mutex> lock(queue.mutex);
  const auto found = FindFirst(queue.messages, filterMin, filterMax);
  if (found == queue.messages.end()) return false;
  *msg = *found;
  if ((removeFlags & PM_REMOVE) != 0) queue.messages.erase(found);
  return true;
}

LRESULT DispatchMessageA(const MSG* /*msg*/) { return 0; }

namespace dotlink {

CThreadHandle::~CThreadHandle() {
  if (m_bAttached) pthread_detach(m_thread);
}

void CThreadHandle::Join() {
  if (!m_bAttached) return;
  pthread_join(m_thread, nullptr);
  m_bAttached = false;
}

std::unique_ptr<CThreadHandle> BeginThread(unsigned (*entry)(void*), void* param, const char* name,
                                           DWORD* threadId) {
  // Everything that can fail is done before the thread exists: once it runs,
  // it runs on `param`, and the caller must be able to wait for it.
  std::unique_ptr<CThreadHandle> handle(new (std::nothrow) CThreadHandle);
  if (handle == nullptr) return nullptr;
  // The id is taken before the thread exists so that the start block can carry it; a failed create
  // uses one up.
  const DWORD id = NextThreadId();
  auto* start = new (std::nothrow) CThreadStart{entry, param, id};
  if (start == nullptr) return nullptr;
  if (pthread_create(&handle->m_thread, nullptr, &RunStartedThread, start) != 0) {
    delete start;
    return nullptr;
  }
  handle->m_bAttached = true;
  *threadId = id;
  if (name != nullptr && name[0] != '\0') {
    char shortName[16] = {};
    // Copying one byte short keeps the last byte zero, so a 20-character name is cut to its first
    // 15.
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(handle->m_thread, shortName);
  }
  return handle;
}

void SetThreadStartHook(void (*hook)()) { g_threadStartHook.store(hook); }

}  // namespace dotlink
