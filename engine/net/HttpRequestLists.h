// The two request lists both HTTP back ends keep beside their transfers: requests that failed
// before they started (answered at the next poll, like any other) and the finished ones a poll is
// handing to their callbacks. Shared so that cancelling and dispatching behave the same on the
// desktop and in the browser. `Request` is the back end's own record with `id`, `callback` and
// `response`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/net/HttpClient.h"

namespace engine::http {

template <class Request>
using RequestList = std::vector<std::unique_ptr<Request>>;

// Takes a request out of the lists; false when neither holds it.
template <class Request>
bool CancelListed(RequestList<Request>& failedToStart, RequestList<Request>& dispatching,
                  HttpRequestId id) {
  auto matches = [id](const auto& request) { return request && request->id == id; };
  if (auto it = std::find_if(failedToStart.begin(), failedToStart.end(), matches);
      it != failedToStart.end()) {
    failedToStart.erase(it);
    return true;
  }
  // The dispatch below is walking this list by index: clear the entry, keep the positions.
  if (auto it = std::find_if(dispatching.begin(), dispatching.end(), matches);
      it != dispatching.end()) {
    it->reset();
    return true;
  }
  return false;
}

// Calls every callback of the list in order, then empties it.
template <class Request>
void DispatchListed(RequestList<Request>& dispatching) {
  // Indexing, because callbacks may cancel later entries of the list.
  for (std::size_t i = 0; i < dispatching.size(); ++i) {
    std::unique_ptr<Request> request = std::move(dispatching[i]);
    if (request && request->callback) request->callback(request->response);
  }
  dispatching.clear();
}

}  // namespace engine::http
