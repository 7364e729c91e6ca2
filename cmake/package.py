"""Packs a release archive: package.py OUT.zip NAME=FILE... or package.py OUT.tar.gz FOLDER NAME=FILE...

Each NAME=FILE puts FILE into the archive as NAME. A .zip holds them at its
top, with Windows line ends in the .txt files; a .tar.gz holds them in FOLDER.
The archive depends on nothing but the files' bytes and whether each is
executable: every entry is dated SOURCE_DATE_EPOCH, owned by root, in the
order of its name, so the same files give the same archive byte for byte.
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def entries(pairs):
    out = []
    for pair in pairs:
        name, _, path = pair.partition("=")
        with open(path, "rb") as f:
            data = f.read()
        out.append((name, data, 0o755 if os.access(path, os.X_OK) else 0o644))
    return sorted(out)


def write_zip(path, files, epoch):
    # A zip holds local time without a zone; the epoch's UTC date reads the same everywhere.
    date = time.gmtime(max(epoch, 315532800))[:6]  # zip dates start in 1980
    with zipfile.ZipFile(path, "w") as z:
        for name, data, mode in files:
            if name.endswith(".txt"):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            info = zipfile.ZipInfo(name, date)
            info.create_system = 3  # modes as Unix reads them; Windows ignores them
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)


def write_tar_gz(path, top, files, epoch):
    def info(name, mode, size=0, kind=tarfile.REGTYPE):
        i = tarfile.TarInfo(name)
        i.type, i.mode, i.size, i.mtime = kind, mode, size, epoch
        i.uid = i.gid = 0
        i.uname = i.gname = ""
        return i

    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        tar.addfile(info(top, 0o755, kind=tarfile.DIRTYPE))
        for name, data, mode in files:
            tar.addfile(info(f"{top}/{name}", mode, len(data)), io.BytesIO(data))
    # No file name and no date in the gzip header, as gzip -n.
    with open(path, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as gz:
        gz.write(raw.getvalue())


def main():
    if len(sys.argv) < 3 or sys.argv[1].endswith(".tar.gz") and len(sys.argv) < 4:
        sys.exit(__doc__.splitlines()[0])
    out = sys.argv[1]
    folder, pairs = (sys.argv[2], sys.argv[3:]) if out.endswith(".tar.gz") else (None, sys.argv[2:])
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch or not epoch.isdigit():
        sys.exit("SOURCE_DATE_EPOCH must hold the files' date in seconds (make dist sets it)")
    files = entries(pairs)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".tmp"
    if out.endswith(".zip"):
        write_zip(tmp, files, int(epoch))
    elif out.endswith(".tar.gz"):
        write_tar_gz(tmp, folder, files, int(epoch))
    else:
        sys.exit(f"{out}: the archive must be a .zip or a .tar.gz")
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
