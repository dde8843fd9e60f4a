#include "app/web/BrowserSave.h"

#include <emscripten.h>
#include <sqlite3.h>

#include <cstddef>

namespace app {

namespace {

// The page's side: IDBFS under the folder, one write-back at a time, one line per kind of fault.
//
// A guard around the toolchain's IDBFS, put in place once, before the first read: a write the
// browser aborts (Chromium aborts a transaction that finds the storage full, without an error on
// any request) is a failed write. IDBFS only listens for errors: its write would otherwise never
// end, holding up every write after it.
// clang-format off
EM_JS(void, MountAndLoad, (const char* folderText), {
  const folder = UTF8ToString(folderText);
  const save = Module.popfieldSave =
      {loaded: false, busy: false, again: false, failed: false, scheduled: false,
       reported: false, retryTimer: null, retryMs: 0};
  try {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
  } catch (error) {
    console.error("popfield: save: cannot use the browser's storage for " + folder + " (" + error +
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
  }

  FS.syncfs(true, (error) => {
    if (error) {
      console.error("popfield: save: cannot read the browser's storage (" + error +
                    "); progress lasts for this visit only");
      save.failed = true;
    }
    save.loaded = true;
  });
});

EM_JS(int, SaveLoaded, (), { return Module.popfieldSave && Module.popfieldSave.loaded ? 1 : 0; });

EM_JS(void, WriteBack, (int now), {
  const save = Module.popfieldSave;
  /* After a failed read the storage may still hold an older save: writing this visit's over it
     would lose that one. */
  if (!save || !save.loaded || save.failed) return;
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
      if (error) {
        if (!save.reported) {
          save.reported = true;
          console.error("popfield: save: cannot write the browser's storage (" + error +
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
          console.info("popfield: save: the browser's storage takes the save again");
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

// The page's write-back calls this when a write was asked for while the last one ran.
extern "C" EMSCRIPTEN_KEEPALIVE void popfield_save_flush_again() {
  app::BrowserSave::Flush();
}
