#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

namespace kovani::server {

// The drafts of every account, their operation log and their tombstones. Lookups by id that
// take an owner answer nothing for another account's draft, exactly as for one that does not
// exist. Failures of the store itself are thrown as DatabaseError; nothing here refuses a
// request.
class DraftStore {
 public:
  virtual ~DraftStore() = default;

  // The draft `draftId` if `ownerId` owns it.
  virtual std::optional<Draft> find(int64_t ownerId, int64_t draftId) = 0;
  virtual std::optional<Draft> findByClientId(int64_t ownerId, const std::string& clientId) = 0;
  // An owner's drafts by id, those in Trash only when `withTrashed`.
  virtual std::vector<Draft> list(int64_t ownerId, bool withTrashed) = 0;
  // An owner's drafts in Trash, most recently trashed first.
  virtual std::vector<Draft> listTrashed(int64_t ownerId) = 0;
  // The live drafts of a book in their order (unplaced ones last, by id).
  virtual std::vector<Draft> listInBook(int64_t projectId) = 0;
  // Ids of a book's drafts in Trash, and of those that went there with the book.
  virtual std::vector<int64_t> trashedInBook(int64_t projectId) = 0;
  virtual std::vector<int64_t> trashedWithBook(int64_t projectId) = 0;

  // Answers the new draft's id (never one given out before).
  virtual int64_t create(const NewDraft& draft) = 0;
  // Sets text, title and revision together.
  virtual void replaceContent(int64_t draftId, const std::string& contentJson,
                              const std::string& body, const std::string& title, int64_t rev,
                              const std::string& updatedAt) = 0;
  virtual void setArchivedAt(int64_t draftId, const std::optional<std::string>& archivedAt,
                             const std::string& updatedAt) = 0;
  // The form is no edit: neither revision nor updatedAt change.
  virtual void setFormSlug(int64_t draftId, const std::optional<std::string>& formSlug) = 0;
  // Moves a draft to Trash, alone or (with `withProject`) with its book.
  virtual void trash(int64_t draftId, const std::string& deletedAt,
                     std::optional<int64_t> withProject) = 0;
  virtual void restore(int64_t draftId, const std::string& updatedAt) = 0;
  // Restores the drafts that went to Trash with a book.
  virtual void restoreWithBook(int64_t projectId, const std::string& updatedAt) = 0;
  // Files a draft in a book at `position`, or (with nullopt) takes it out of its book.
  virtual void file(int64_t draftId, std::optional<int64_t> projectId,
                    std::optional<int64_t> position, const std::string& updatedAt) = 0;
  virtual void setPosition(int64_t draftId, int64_t position) = 0;
  // Leaves every draft of a book unfiled, without counting it as an edit.
  virtual void detachFromBook(int64_t projectId) = 0;
  // The position after the last one in a book (0 for an empty book).
  virtual int64_t nextPosition(int64_t projectId) = 0;

  // An owner's loose drafts: in no book, not set aside, not in Trash.
  virtual int64_t countLoose(int64_t ownerId) = 0;
  // A book's drafts: the live ones, or with `withTrashed` all of them.
  virtual int64_t countInBook(int64_t projectId, bool withTrashed) = 0;

  // Deletes a draft for good with its versions, leaving a tombstone; false when `ownerId`
  // has no such draft.
  virtual bool purge(int64_t ownerId, int64_t draftId, const std::string& purgedAt) = 0;
  virtual bool isPurged(int64_t ownerId, const std::string& clientId) = 0;
  virtual std::vector<PurgedDraft> listPurged(int64_t ownerId) = 0;

  // The answer kept for operation `opId` on a draft, if it ran.
  virtual std::optional<RecordedAnswer> recordedAnswer(int64_t draftId,
                                                       const std::string& opId) = 0;
  virtual void recordAnswer(int64_t draftId, const std::string& opId,
                            const RecordedAnswer& answer) = 0;
};

// The kept versions of drafts.
class VersionStore {
 public:
  virtual ~VersionStore() = default;

  // A draft's versions, newest first.
  virtual std::vector<Version> list(int64_t draftId) = 0;
  virtual std::optional<Version> find(int64_t draftId, int64_t versionId) = 0;
  virtual std::optional<Version> newestOfOrigin(int64_t draftId, const std::string& origin) = 0;
  virtual int64_t countOfOrigin(int64_t draftId, const std::string& origin) = 0;
  virtual int64_t count(int64_t draftId) = 0;
  // Keeps a version numbered after the draft's last; answers its id.
  virtual int64_t keep(const NewVersion& version) = 0;
};

}  // namespace kovani::server
