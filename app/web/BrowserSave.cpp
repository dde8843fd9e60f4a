#include "app/web/BrowserSave.h"

#include <emscripten.h>
#include <sqlite3.h>

#include <cstddef>

#include "engine/core/Log.h"

namespace app {

namespace {

// The page's side: IDBFS under the folder, one write-back at a time, one line per kind of fault.
//
// Two guards around the toolchain's IDBFS, put in place once, before the first read:
// - a write the browser aborts (Chromium aborts a transaction that finds the storage full,
//   without an error on any request) is a failed write: IDBFS only listens for errors, and its
//   write would otherwise never end, holding up every write after it;
// - the records are checked before IDBFS reads them: one it cannot take (no mode, no date, a
//   key outside the folder, the folder itself, a file where its folder should be) would fail the
//   whole read, or throw from a later write. Such a record is moved aside under a key of its own
//   (["aside", time, its key], holding the record as it was, out of IDBFS's sight) and the rest
//   is read as usual; one line names what was set aside.
// clang-format off
EM_JS(void, MountAndLoad, (const char* folderText), {
  const folder = UTF8ToString(folderText);
  /* The save's lines go through the program's log front, as the rest of its lines do. */
  const say = Module.popfieldSaveSay = (level, text) => {
    const size = lengthBytesUTF8(text) + 1;
    const line = _malloc(size);
    stringToUTF8(text, line, size);
    _popfield_save_said(level, line);
    _free(line);
  };
  const save = Module.popfieldSave =
      {loaded: false, busy: false, again: false, failed: false, scheduled: false,
       reported: false, retryTimer: null, retryMs: 0, ignored: new Set(), left: false,
       mount: null};
  try {
    FS.mkdir(folder);
    save.mount = FS.mount(IDBFS, {}, folder).mount;
  } catch (error) {
    say(0, "popfield: save: cannot use the browser's storage for " + folder + " (" + error +
           "); progress lasts for this visit only");
    save.failed = true;
    save.loaded = true;
    return;
  }
  if (!IDBFS.popfieldGuarded) {
    IDBFS.popfieldGuarded = true;
    const reconcile = IDBFS.reconcile;
    IDBFS.reconcile = (src, dst, callback) => {
      let answered = false;
      const answer = (error) => {
        if (answered) return;
        answered = true;
        callback(error);
      };
      /* IDBFS makes its one transaction inside this call: it is watched for an abort from the
         moment it exists. */
      const db = src.type === "remote" ? src.db : dst.db;
      const own = Object.prototype.hasOwnProperty.call(db, "transaction");
      const open = db.transaction;
      db.transaction = function() {
        const transaction = open.apply(this, arguments);
        transaction.addEventListener("abort", () => answer(
            transaction.error || new Error("the browser's storage gave up the write")));
        return transaction;
      };
      try {
        reconcile(src, dst, answer);
      } finally {
        if (own) db.transaction = open; else delete db.transaction;
      }
    };
    /* Every transaction on a connection to the storage is kept in the connection's `live` set
       until it ends: what letting the storage go aborts. */
    const getDB = IDBFS.getDB;
    IDBFS.getDB = (name, callback) => getDB(name, (error, db) => {
      if (!error && db && !db.popfieldLive) {
        const live = db.popfieldLive = new Set();
        const open = db.transaction;
        db.transaction = function() {
          const transaction = open.apply(this, arguments);
          live.add(transaction);
          const end = () => live.delete(transaction);
          transaction.addEventListener("complete", end);
          transaction.addEventListener("abort", end);
          return transaction;
        };
      }
      callback(error, db);
    });
    /* Records that could not be moved aside are left out of this visit's reads and writes. */
    const remoteSet = IDBFS.getRemoteSet;
    IDBFS.getRemoteSet = (mount, callback) => remoteSet(mount, (error, set) => {
      const ignored = Module.popfieldSave ? Module.popfieldSave.ignored : null;
      if (!error && ignored) ignored.forEach((key) => { delete set.entries[key]; });
      callback(error, set);
    });
  }

  /* Lets go of the storage: this page's transactions on it aborted (a write cut short leaves the
     save as the last whole write made it) and its connection closed, so that nothing of this
     page holds up another page's reads and writes. */
  const letGo = () => {
    const db = IDBFS.dbs[folder];
    if (!db) return;
    delete IDBFS.dbs[folder];
    (db.popfieldLive || new Set()).forEach((transaction) => {
      try {
        transaction.abort();
      } catch (e) {
        /* It ended meanwhile. */
      }
    });
    db.close();
  };
  /* A page the browser keeps in its back-forward cache when the player leaves it is frozen
     there, in the middle of whatever it was doing: a write-back left running would hold the
     store from the game's next page for as long as the cache keeps this one. So the storage is
     let go as the page is put there, and nothing more is written from it (the tab lock starts
     the page again if it is taken back out). */
  addEventListener("pagehide", (event) => {
    if (!event.persisted) return;
    save.left = true;
    if (save.retryTimer !== null) clearTimeout(save.retryTimer);
    save.retryTimer = null;
    letGo();
  });

  /* A key or a name as one short line shows it: escaped, its first forty characters. */
  const quote = (key) => {
    const text = typeof key === "string" ? key : JSON.stringify(key) || String(key);
    /* No backslash in this code: the toolchain's copy of it would not keep one. */
    const backslash = String.fromCharCode(92);
    let out = "";
    for (let i = 0; i < Math.min(text.length, 40); ++i) {
      const c = text[i];
      const code = text.charCodeAt(i);
      if (c === "'" || c === backslash) out += backslash + c;
      else if (code < 0x20 || code > 0x7e) out += backslash + "u" + code.toString(16).padStart(4, "0");
      else out += c;
    }
    return "'" + out + (text.length > 40 ? String.fromCharCode(0x2026) : "") + "'";
  };
  /* What keeps IDBFS from taking a record, or '' for a good one; `folders` holds the folders
     taken so far (a folder's key comes before those of what it holds). */
  const fault = (key, value, folders) => {
    if (key === folder) return "the save folder itself";
    if (typeof key !== "string" || !key.startsWith(folder + "/")) return "outside the save folder";
    const parts = key.slice(folder.length + 1).split("/");
    if (parts.some((part) => part === "" || part === "." || part === ".."))
      return "not a plain name in the save folder";
    if (value === null || typeof value !== "object") return "an empty record";
    if (!(value.timestamp instanceof Date) || isNaN(value.timestamp.getTime()))
      return "no valid time";
    if (typeof value.mode !== "number") return "no mode";
    if (!folders.has(key.slice(0, key.lastIndexOf("/")))) return "in a folder the save does not hold";
    if (FS.isDir(value.mode)) {
      folders.add(key);
      return "";
    }
    if (!FS.isFile(value.mode)) return "neither a file nor a folder";
    /* The file system writes some files from its byte views (Int8Array), others as Uint8Array. */
    if (!ArrayBuffer.isView(value.contents) || value.contents instanceof DataView)
      return "a file without contents";
    return "";
  };
  /* One reading of the storage: damaged records set aside, then the folder read. A page that
     froze in the middle of a write (an older build's, left for the back-forward cache, or one a
     browser froze without a word) holds the store until it is thrown away; so a reading without
     an answer in time is given up (its transactions aborted, its connection closed) and made
     again on a new connection, given longer each time, and after the last the game starts with
     a save for this visit only rather than never. A given-up reading's late answers are not
     taken. */
  const patienceMs = [3000, 6000, 12000];
  let attempt = 0;
  const readOnce = () => {
    const mine = ++attempt;
    const current = () => mine === attempt && !save.loaded;
    const timer = setTimeout(() => {
      if (!current()) return;
      letGo();
      if (mine < patienceMs.length) return readOnce();
      ++attempt;
      say(0, "popfield: save: the browser's storage does not answer; progress lasts for this " +
             "visit only");
      save.failed = true;
      save.loaded = true;
    }, patienceMs[mine - 1]);
    const finish = () => {
      clearTimeout(timer);
      save.loaded = true;
    };
    /* The mount's own read, without the file system's count of syncs in flight (a given-up one
       would stay counted, and every later write be warned about). */
    const read = () => IDBFS.syncfs(save.mount, true, (error) => {
      if (!current()) return;
      if (error) {
        say(0, "popfield: save: cannot read the browser's storage (" + error +
               "); progress lasts for this visit only");
        save.failed = true;
      }
      finish();
    });
    IDBFS.getDB(folder, (error, db) => {
      if (!current()) return;
      /* A storage that cannot be opened is the read's to report. */
      if (error) return read();
      let transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      } catch (e) {
        return read();
      }
      const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      const folders = new Set([folder]);
      const bad = [];
      store.openCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (cursor) {
          const aside = Array.isArray(cursor.key) && cursor.key[0] === "aside";
          const why = aside ? "" : fault(cursor.key, cursor.value, folders);
          if (why) bad.push({key: cursor.key, value: cursor.value, why});
          return cursor.continue();
        }
        const when = Date.now();
        bad.forEach((record) => {
          store.put({setAside: record.why, key: record.key, record: record.value, when: new Date(when)},
                    ["aside", when, record.key]);
          store.delete(record.key);
        });
      };
      const said = (how) => {
        if (!bad.length) return;
        const named = bad.slice(0, 5).map((record) => quote(record.key) + " (" + record.why + ")");
        if (bad.length > 5) named.push("and " + (bad.length - 5) + " more");
        say(1, "popfield: save: " + bad.length + " damaged record" + (bad.length > 1 ? "s" : "") +
               " of the browser's storage " + how + ": " + named.join(", ") +
               "; the rest of the save is loaded");
      };
      let settled = false;
      transaction.oncomplete = () => {
        if (!current()) return;
        settled = true;
        said("set aside (kept apart, not loaded)");
        read();
      };
      transaction.onabort = () => {
        if (settled || !current()) return;
        settled = true;
        bad.forEach((record) => save.ignored.add(record.key));
        said("could not be set aside; left out of this visit");
        read();
      };
    });
  };
  readOnce();
});

EM_JS(int, SaveLoaded, (), { return Module.popfieldSave && Module.popfieldSave.loaded ? 1 : 0; });

EM_JS(void, WriteBack, (int now), {
  const save = Module.popfieldSave;
  /* After a failed read the storage may still hold an older save: writing this visit's over it
     would lose that one. */
  if (!save || !save.loaded || save.failed || save.left) return;
  /* The database asks from inside its commit, while its journal still exists; the write-back
     reads the folder's files only after the storage's answer, when the commit has ended and the
     journal is gone, and fails on the missing file. So it starts once the game's code has
     returned to the browser: the commit is complete then, and nothing is left half. */
  const write = () => {
    save.scheduled = false;
    if (save.busy) {
      save.again = true;
      return;
    }
    if (save.retryTimer !== null) {
      clearTimeout(save.retryTimer);
      save.retryTimer = null;
    }
    save.busy = true;
    FS.syncfs(false, (error) => {
      save.busy = false;
      /* Cut short as the page was left: nothing more is written from it. */
      if (save.left) return;
      if (error) {
        if (!save.reported) {
          save.reported = true;
          Module.popfieldSaveSay(0, "popfield: save: cannot write the browser's storage (" + error +
                                    "); trying again, progress is not kept until a write succeeds");
        }
        /* A full storage may have room again later (the player freed some): the write is
           tried again, less often the longer it fails, until one succeeds. */
        save.retryMs = Math.min(save.retryMs ? save.retryMs * 2 : 1000, 30000);
        if (!save.again) {
          save.retryTimer = setTimeout(() => {
            save.retryTimer = null;
            write();
          }, save.retryMs);
        }
      } else {
        save.retryMs = 0;
        if (save.reported) {
          save.reported = false;
          Module.popfieldSaveSay(2, "popfield: save: the browser's storage takes the save again");
        }
      }
      if (save.again) {
        save.again = false;
        _popfield_save_flush_again();
      }
    });
  };
  /* Asked from outside any commit (the page going hidden), it writes at once: a hidden page's
     timers are held back for a second or more, and a phone may end the page before that. */
  if (now) return write();
  if (save.scheduled) return;
  save.scheduled = true;
  setTimeout(write, 0);
});
// clang-format on

// A file of the shim: the file system's own file follows it in the same allocation.
struct SyncingFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs shimVfs;

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<SyncingFile*>(file)->real;
}

int Close(sqlite3_file* f) {
  const int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
// The point of the shim: what the database has made durable on its file system is written back
// to lasting storage.
int Sync(sqlite3_file* f, int flags) {
  const int rc = Real(f)->pMethods->xSync(Real(f), flags);
  if (rc == SQLITE_OK) BrowserSave::Flush();
  return rc;
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// One table per version of the file's own methods, so that the shim claims no more than the file
// system offers (version 2 adds the shared memory of WAL, version 3 memory mapping).
constexpr sqlite3_io_methods MethodsOfVersion(int version) {
  return {version,
          Close,
          Read,
          Write,
          Truncate,
          Sync,
          FileSize,
          Lock,
          Unlock,
          CheckReservedLock,
          FileControl,
          SectorSize,
          DeviceCharacteristics,
          version >= 2 ? ShmMap : nullptr,
          version >= 2 ? ShmLock : nullptr,
          version >= 2 ? ShmBarrier : nullptr,
          version >= 2 ? ShmUnmap : nullptr,
          version >= 3 ? Fetch : nullptr,
          version >= 3 ? Unfetch : nullptr};
}
const sqlite3_io_methods kMethods[3] = {MethodsOfVersion(1), MethodsOfVersion(2),
                                        MethodsOfVersion(3)};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<SyncingFile*>(file);
  shim->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(SyncingFile));
  shim->base.pMethods = nullptr;
  const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
  if (rc == SQLITE_OK && shim->real->pMethods) {
    const int version = shim->real->pMethods->iVersion;
    shim->base.pMethods = &kMethods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
  }
  return rc;
}

// A deleted journal or WAL file is a change to the folder too.
int Delete(sqlite3_vfs*, const char* name, int syncDirectory) {
  const int rc = realVfs->xDelete(realVfs, name, syncDirectory);
  if (rc == SQLITE_OK) BrowserSave::Flush();
  return rc;
}

// Every database the game opens goes through the shim: it becomes the default file system.
void InstallShim() {
  if (realVfs) return;
  realVfs = sqlite3_vfs_find(nullptr);
  shimVfs = *realVfs;
  shimVfs.szOsFile = static_cast<int>(sizeof(SyncingFile)) + realVfs->szOsFile;
  shimVfs.zName = "popfield-lasting";
  shimVfs.pNext = nullptr;
  shimVfs.xOpen = Open;
  shimVfs.xDelete = Delete;
  sqlite3_vfs_register(&shimVfs, 1);
}

}  // namespace

void BrowserSave::Load(const std::string& folder) {
  InstallShim();
  MountAndLoad(folder.c_str());
}

bool BrowserSave::IsLoaded() {
  return SaveLoaded() != 0;
}

void BrowserSave::Flush() {
  WriteBack(0);
}

void BrowserSave::FlushNow() {
  WriteBack(1);
}

}  // namespace app

// The page's side of the save writes its lines through the log front: 0 an error, 1 a warning,
// 2 an information line.
extern "C" EMSCRIPTEN_KEEPALIVE void popfield_save_said(int level, const char* line) {
  engine::LogWrite(level == 0   ? engine::LogLevel::Error
                   : level == 1 ? engine::LogLevel::Warning
                                : engine::LogLevel::Info,
                   line);
}

// The page's write-back calls this when a write was asked for while the last one ran.
extern "C" EMSCRIPTEN_KEEPALIVE void popfield_save_flush_again() {
  app::BrowserSave::Flush();
}
