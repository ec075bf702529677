#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kovani::server {

// The records the storage interfaces speak in. Times are ISO 8601 UTC text as isoNow() makes
// them; documents are kept as the service's own JSON serialisation; optional members are the
// ones a record may lack (a draft filed in no book, a version without a label, …).

// A piece of writing (a draft) and where it is filed.
struct Draft {
  int64_t id = 0;
  int64_t ownerId = 0;
  std::string clientId;  // the creating device's id, unique per owner
  std::string kind;      // "poem" or "story"
  std::string title;
  int64_t rev = 0;  // grows by one with every change of text or title
  int64_t createdRev = 0;
  std::optional<std::string> contentJson;  // the document; drafts of old only have `body`
  std::string body;                        // the text form of the document
  std::optional<int64_t> projectId;        // the book it is filed in
  std::optional<int64_t> position;         // its place in that book
  std::optional<std::string> formSlug;
  std::optional<std::string> archivedAt;
  std::optional<std::string> deletedAt;       // set while in Trash
  std::optional<int64_t> trashedWithProject;  // the book it went to Trash with
  std::string createdAt;
  std::string updatedAt;
};

// What a new draft starts as.
struct NewDraft {
  int64_t ownerId = 0;
  std::string clientId;
  std::string kind;
  std::string title;
  std::string contentJson;
  std::string body;
  std::optional<int64_t> projectId;
  std::optional<int64_t> position;
  std::string createdAt;  // also its first updatedAt
};

// A draft deleted forever: its tombstone.
struct PurgedDraft {
  int64_t id = 0;
  std::string purgedAt;
};

// The answer given to an operation on a draft, kept so that a retry is answered the same.
struct RecordedAnswer {
  int status = 200;
  std::string answerJson;
};

// A kept state of a draft.
struct Version {
  int64_t id = 0;
  int64_t draftId = 0;
  int64_t versionNumber = 0;  // 1, 2, … within its draft
  std::string origin;         // "manual", "conflict", "displaced", "restore" or "pre_run"
  std::optional<std::string> label;
  std::optional<std::string> title;
  std::string body;
  std::string bodyHash;
  std::optional<std::string> contentJson;
  std::string createdAt;
};

// What a new version holds; the store numbers it.
struct NewVersion {
  int64_t draftId = 0;
  std::string origin;
  std::optional<std::string> label;
  std::string title;
  std::string body;
  std::string bodyHash;
  std::string contentJson;
  std::string createdAt;
};

// A book (the service's "project").
struct Book {
  int64_t id = 0;
  int64_t ownerId = 0;
  std::string kind;  // "poem_collection" or "story"
  std::string title;
  std::string description;
  std::optional<std::string> archivedAt;
  std::optional<std::string> deletedAt;  // set while in Trash
  std::string createdAt;
  std::string updatedAt;
};

// An account and its preferences.
struct Account {
  int64_t id = 0;
  std::string email;
  std::string plan;
  int64_t credits = 0;
  std::string paper;  // "light", "dark" or "sepia"
  std::optional<std::string> paperUpdatedAt;
  std::optional<bool> askBeforeRun;
};

// What a new account starts as; the password only as its hash.
struct NewAccount {
  std::string email;
  std::string passwordHash;
  std::string plan;
  int64_t credits = 0;
  std::string createdAt;
};

// An account's stored password hash, found by email to check a sign-in.
struct Credentials {
  int64_t userId = 0;
  std::string passwordHash;
};

// A browser sign-in waiting for the writer (a mailed link or the service's sign-in page),
// then for the app to exchange its one-time code. Secrets are kept only as hashes.
struct SignInFlow {
  std::string id;
  std::string method;  // "magic_link" or "google"
  std::optional<std::string> email;
  std::string callback;
  std::string challenge;  // the proof key's S256 challenge
  std::optional<std::string> linkKeyHash;
  std::optional<int64_t> userId;  // set when the writer has signed in
  std::optional<int64_t> codeExpiresAt;
  bool used = false;
  int64_t expiresAt = 0;  // seconds since the epoch
};

// A notification in the inbox.
struct Notification {
  int64_t id = 0;
  int64_t ownerId = 0;
  std::string kind;
  std::string group;  // "updates" or "readers"
  std::optional<std::string> actorName;
  std::optional<std::string> actorHandle;
  std::optional<std::string> targetType;
  std::optional<std::string> pieceHandle;
  std::optional<std::string> pieceSlug;
  std::string payloadJson;
  std::string createdAt;
  std::optional<std::string> readAt;
};

// A result a tool made from one state of a draft. It is kept so that the same tool on the
// same text answers it again, and (for review results and passage notes) so that the writer can
// open it later by its public short id.
struct ToolResult {
  int64_t id = 0;
  int64_t draftId = 0;
  std::string tool;      // the tool key
  std::string inputKey;  // what else names the result besides its text: the report key, or ""
  std::string textHash;  // the digest of everything the result was made from
  std::string resultJson;
  std::optional<std::string> shortId;  // only a result the writer can open later has one
  std::optional<int64_t> versionId;    // the version of the draft the result read
  std::optional<double> score;         // for the list of runs: a rating's overall score
  std::optional<int64_t> issueCount;   // for the list of runs: a check's number of findings
  std::string createdAt;
};

// A kept result with the number of the version it read (for the list of runs).
struct ShownToolResult {
  ToolResult result;
  int64_t versionNumber = 0;
};

// One run of a tool: an account's request under its run id, and the result it answered, so
// that a repeat of the run id is answered the same without running (or charging) again.
struct ToolRun {
  int64_t userId = 0;
  std::string runId;
  int64_t draftId = 0;
  std::string tool;
  std::string inputKey;
  int64_t resultId = 0;
  int64_t cost = 0;     // credits charged
  bool cached = false;  // answered with a result kept before
  std::optional<int64_t> preRunVersionId;
  std::string createdAt;
};

// A writer's correction of a word's syllables in one draft.
struct ScansionOverride {
  std::string wordKey;  // the word's correction key (lower case, straight apostrophes)
  int64_t syllables = 1;
  std::optional<std::string> stress;  // one digit per syllable; derived by the reader when absent
};

}  // namespace kovani::server
