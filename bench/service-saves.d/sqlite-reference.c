// The reference for bench/service-saves: bare SQLite transactions with the durability the
// service uses (WAL, synchronous=FULL), each updating one row with a body of a given size.
// Usage: sqlite-reference DB_PATH TRANSACTIONS BODY_BYTES ROWS
// Prints one line: "<transactions> <seconds>".
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Times a run of small SQLite write transactions for a benchmark. main checks the four arguments,
// opens the database with WAL journaling and synchronous=FULL, and seeds ROWS rows with one filler
// body. It then times TRANSACTIONS separate BEGIN IMMEDIATE, UPDATE, COMMIT cycles over those rows
// and prints the count and the elapsed seconds. check ends the program with status 1 on any result
// other than SQLITE_OK, SQLITE_DONE or SQLITE_ROW, so each step either succeeds or stops the run.
// seconds_now reads the monotonic clock, so changes to the wall clock do not skew the timing.
static void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    fprintf(stderr, "sqlite-reference: %s: %s\n", what, sqlite3_errmsg(db));
    exit(1);
  }
}

static double seconds_now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: sqlite-reference DB_PATH TRANSACTIONS BODY_BYTES ROWS\n");
    return 2;
  }
  const char* path = argv[1];
  long transactions = atol(argv[2]);
  int body_bytes = atoi(argv[3]);
  int rows = atoi(argv[4]);
  // A non-numeric argument reads as 0 through atol/atoi and so is refused here with status 2.
  if (transactions < 1 || body_bytes < 16 || rows < 1) return 2;

  sqlite3* db;
  check(sqlite3_open(path, &db), db, "open");
  check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                         "CREATE TABLE IF NOT EXISTS drafts(id INTEGER PRIMARY KEY, rev INTEGER NOT NULL,"
                         " body TEXT NOT NULL, updated_at TEXT NOT NULL);",
                     NULL, NULL, NULL),
        db, "schema");

  char* body = malloc(body_bytes + 1);
  // Filler text is the letters a to z in turn, with a newline at every 48th byte; for example,
  // index 26 is 'a' again and index 47 is '\n'.
  for (int i = 0; i < body_bytes; i++) body[i] = (i % 48 == 47) ? '\n' : 'a' + (i % 26);
  body[body_bytes] = '\0';

  sqlite3_stmt* insert;
  check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO drafts(id, rev, body, updated_at) VALUES(?, 0, ?, 'now')",
                           -1, &insert, NULL),
        db, "prepare insert");
  // The seeding inserts share one transaction, so they cost a single commit and stay outside the
  // timed loop; INSERT OR REPLACE lets a rerun on an existing file reset the rows.
  check(sqlite3_exec(db, "BEGIN", NULL, NULL, NULL), db, "begin");
  for (int row = 1; row <= rows; row++) {
    sqlite3_bind_int(insert, 1, row);
    sqlite3_bind_text(insert, 2, body, body_bytes, SQLITE_STATIC);
    check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  check(sqlite3_exec(db, "COMMIT", NULL, NULL, NULL), db, "commit");
  sqlite3_finalize(insert);

  sqlite3_stmt *begin, *update, *commit;
  check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, NULL), db, "prepare begin");
  check(sqlite3_prepare_v2(db, "UPDATE drafts SET body = ?, rev = rev + 1, updated_at = ? WHERE id = ?", -1,
                           &update, NULL),
        db, "prepare update");
  check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, NULL), db, "prepare commit");

  char stamp[32];
  double start = seconds_now();
  for (long n = 0; n < transactions; n++) {
    // A different body every time, as each save of the service carries new text.
    snprintf(body, 24, "%022ld", n);
    // snprintf ends the 22 digits with a NUL; overwriting it with a space keeps the bound text at
    // its full length, e.g. n=7 gives "0000000000000000000007 " followed by the filler.
    body[22] = ' ';
    // The seconds field cycles through 00 to 59 by n % 60, so n=125 stamps ":05Z".
    snprintf(stamp, sizeof stamp, "2025-01-01T00:00:%02ldZ", n % 60);
    // Each prepared statement is reset after stepping so it can be stepped again in the next
    // iteration.
    check(sqlite3_step(begin), db, "begin");
    sqlite3_reset(begin);
    sqlite3_bind_text(update, 1, body, body_bytes, SQLITE_STATIC);
    sqlite3_bind_text(update, 2, stamp, -1, SQLITE_STATIC);
    // Rows are updated round-robin: with rows=3, n=0,1,2,3 update ids 1,2,3,1.
    sqlite3_bind_int(update, 3, (int)(n % rows) + 1);
    check(sqlite3_step(update), db, "update");
    sqlite3_reset(update);
    check(sqlite3_step(commit), db, "commit");
    sqlite3_reset(commit);
  }
  double elapsed = seconds_now() - start;

  sqlite3_finalize(begin);
  sqlite3_finalize(update);
  sqlite3_finalize(commit);
  sqlite3_close(db);
  free(body);
  printf("%ld %.6f\n", transactions, elapsed);
  return 0;
}
