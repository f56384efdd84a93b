// message_loop.h - posted messages and the layer's modal loop.
//
// PostMessageA queues a message; the modal loop (layer.h) delivers the
// queue between events. A dialog made with CreateDialogParamA runs no loop,
// so tests deliver what was posted with deliverPostedMessages().
#pragma once

#include "windows_api.h"

#include <cstddef>

namespace tarvek::layer {

// Queues a message for `window`; false when the handle is not a window.
bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Delivers the messages queued so far, in the order they were posted, each
// as SendMessageA would; a message whose window has gone since is dropped.
// Messages posted while delivering wait for the next call. Returns the
// number delivered.
std::size_t deliverPostedMessages();

// Drops every queued message, delivered or not (between tests).
void discardPostedMessages();

}  // namespace tarvek::layer
