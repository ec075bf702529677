#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "store/account_store.h"
#include "store/book_store.h"
#include "store/draft_store.h"
#include "store/inbox_store.h"
#include "store/tool_run_store.h"

namespace kovani::server {

// Raised when storage fails in a way no request can recover from (disk full, corrupt file,
// lost connection). Routes turn it into a 500 `server_error`.
struct DatabaseError {
  std::string what;
};

// Everything the service keeps, as named records behind one interface per kind. One Storage
// belongs to one thread at a time; the service opens one per worker thread.
class Storage {
 public:
  virtual ~Storage() = default;

  virtual DraftStore& drafts() = 0;
  virtual VersionStore& versions() = 0;
  virtual BookStore& books() = 0;
  virtual AccountStore& accounts() = 0;
  virtual SessionStore& sessions() = 0;
  virtual SignInFlowStore& signInFlows() = 0;
  virtual InboxStore& inbox() = 0;
  virtual ToolRunStore& toolRuns() = 0;
  virtual ScansionStore& scansion() = 0;

  // Runs `work` so that its reads and writes are one step for every other writer: either all
  // of it is kept or, when it throws, none (the exception passes on). Answers what `work` does.
  template <typename Work>
  auto transaction(Work&& work) {
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
      runInTransaction(work);
    } else {
      std::optional<Result> result;
      runInTransaction([&] { result.emplace(work()); });
      return std::move(*result);
    }
  }

 protected:
  virtual void runInTransaction(const std::function<void()>& work) = 0;
};

}  // namespace kovani::server
