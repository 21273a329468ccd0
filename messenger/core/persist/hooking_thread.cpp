/*
 * Registers the thread at start, folds both hook messages into one atomic flag that stays 1
 * however many arrive, and at stop unregisters only what was registered.
 */
#include "messenger/core/persist/hooking_thread.h"

namespace orvi {

CHookingThread::~CHookingThread() { Stop(); }

void CHookingThread::Quit() {
    PostQuit();
    Join();
}

bool CHookingThread::OnStart() {
    registered_ = SetHookThread(this) != 0;
    return registered_;
}

void CHookingThread::OnMessage(ThreadMessage& message) {
    if (message.message == WM_HOOK_ACTIVITY || message.message == WM_HOOK_ACTIVITY2) activity_.store(1);
}

void CHookingThread::OnStop() {
    if (registered_) RemoveHookThread();
    registered_ = false;
}

}  // namespace orvi
