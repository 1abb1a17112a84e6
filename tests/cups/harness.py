"""Shared pieces of the CUPS harness tests: private folders, a private ServerBin
for cupsfilter and cupsd, a private cupsd on a loopback port, and a reader of
the job stream the printer would receive.

Nothing here touches the machine's own CUPS: every path lives below one
temporary folder that the caller removes.
"""

import ctypes
import os
import re
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

SKIP = 77
UEL = b"\x1b%-12345X"
CUPS_LIB = "/usr/lib/cups"
MODELS = ["TESSARO veltra V380", "TESSARO veltra V320", "TESSARO veltra V320s"]


def source_root():
    return os.environ.get("TESSARO_SOURCE_ROOT",
                          os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))


def model_dir():
    return os.environ.get("TESSARO_MODEL_DIR", os.path.join(source_root(), "model", "V380"))


def ppd_path(model="TESSARO veltra V380"):
    return os.path.join(model_dir(), model.replace(" ", "_") + ".ppd")


def filter_path():
    return os.environ.get("TESSARO_FILTER", "")


def require_filter():
    """Ends the test program as skipped when the filter has not been built."""
    path = filter_path()
    if not path or not os.access(path, os.X_OK):
        print("SKIP: filter program not built (TESSARO_FILTER=%r)" % path)
        sys.exit(SKIP)
    return path


def require_tools(*tools):
    for t in tools:
        if shutil.which(t) is None and not os.access(t, os.X_OK):
            print("SKIP: %s is not installed" % t)
            sys.exit(SKIP)


def make_sample(path, pages, title="Sample"):
    script = os.path.join(source_root(), "scripts", "make-sample-ps")
    subprocess.run([sys.executable, script, str(pages), path, "--title", title], check=True)


class PrivateRoot:
    """A private folder with HOME, TMPDIR and a TESSARO_SYSROOT that holds the
    model package at Library/Printers/TESSARO/V380."""

    def __init__(self, prefix="tessaro-cups-"):
        self.path = tempfile.mkdtemp(prefix=prefix)
        # cupsd runs filters as another user when started by root: it must be
        # able to walk into these folders.
        os.chmod(self.path, 0o755)
        self.home = self.mkdir("home")
        self.tmp = self.mkdir("tmp", 0o1777)
        self.sysroot = self.mkdir("sysroot")
        printers = self.mkdir("sysroot/Library/Printers/TESSARO")
        # A copy, not a link: the clone may lie in a folder only its owner
        # may enter, and cupsd's filters run as another user.
        copy_readable(model_dir(), os.path.join(printers, "V380"))

    def mkdir(self, rel, mode=0o755):
        p = os.path.join(self.path, rel)
        os.makedirs(p, exist_ok=True)
        os.chmod(p, mode)
        return p

    def env(self):
        e = dict(os.environ)
        e.update(HOME=self.home, TMPDIR=self.tmp, TESSARO_SYSROOT=self.sysroot)
        return e

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


def copy_readable(source, target):
    """A copy of a folder that every user may read and walk into."""
    shutil.copytree(source, target, symlinks=False)
    for folder, dirs, files in os.walk(target):
        os.chmod(folder, 0o755)
        for name in files:
            os.chmod(os.path.join(folder, name), 0o644)


def reachable_filter(root):
    """The built filter and the libraries of the build tree it links to,
    copied below root where cupsd's user can reach them; returns the copy's
    path and the folder to give LD_LIBRARY_PATH."""
    real = require_filter()
    bin_dir = root.mkdir("bin")
    copy = os.path.join(bin_dir, os.path.basename(real))
    shutil.copy(real, copy)
    os.chmod(copy, 0o755)
    ldd = subprocess.run(["ldd", real], stdout=subprocess.PIPE, universal_newlines=True)
    for line in ldd.stdout.splitlines():
        m = re.search(r"=>\s+(/\S+)", line)
        if m and not m.group(1).startswith(("/lib", "/usr/")):
            lib = os.path.join(bin_dir, os.path.basename(m.group(1)))
            shutil.copy(m.group(1), lib)
            os.chmod(lib, 0o755)
    return copy, bin_dir


def make_serverbin(root, name, real_filter, wrapper, library_path=None):
    """ServerBin with links to CUPS's own programs and our filter.  With
    wrapper, the filter entry is a script that sets our environment first
    (cupsfilter passes none of our variables); otherwise it is a link."""
    sb = root.mkdir(name)
    for entry in sorted(os.listdir(CUPS_LIB)):
        if entry != "filter":
            os.symlink(os.path.join(CUPS_LIB, entry), os.path.join(sb, entry))
    fdir = root.mkdir(name + "/filter")
    for entry in sorted(os.listdir(os.path.join(CUPS_LIB, "filter"))):
        os.symlink(os.path.join(CUPS_LIB, "filter", entry), os.path.join(fdir, entry))
    target = os.path.join(fdir, "psToTSZelPS")
    if wrapper:
        with open(target, "w") as f:
            f.write("#!/bin/sh\n"
                    "export TESSARO_SYSROOT=%s TMPDIR=%s HOME=%s TESSARO_STRICT=%s\n"
                    "exec %s \"$@\"\n" % tuple(shlex.quote(p) for p in (
                        root.sysroot, root.tmp, root.home,
                        os.environ.get("TESSARO_STRICT", ""), real_filter)))
        os.chmod(target, 0o755)
    elif library_path:
        with open(target, "w") as f:
            f.write("#!/bin/sh\nLD_LIBRARY_PATH=%s exec %s \"$@\"\n"
                    % (shlex.quote(library_path), shlex.quote(real_filter)))
        os.chmod(target, 0o755)
    else:
        os.symlink(real_filter, target)
    return sb


def run_cupsfilter(root, ppd, document, options, timeout=120, copies=1):
    """Runs cupsfilter so that CUPS's own filters feed ours; returns
    (stream bytes, stderr text, exit status)."""
    conf = os.path.join(root.path, "cupsfilter-files.conf")
    if not os.path.exists(conf):
        sb = make_serverbin(root, "serverbin-cupsfilter", require_filter(), wrapper=True)
        with open(conf, "w") as f:
            f.write("ServerBin %s\n" % sb)
    cmd = ["cupsfilter", "-c", conf, "-p", ppd, "-m", "printer/tessaro", "-e",
           "-n", str(copies)]
    for k, v in options.items():
        cmd += ["-o", option_arg(k, v)]
    cmd.append(document)
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=root.env(), timeout=timeout)
    return p.stdout, p.stderr.decode("utf-8", "replace"), p.returncode


def option_arg(name, value):
    """One -o argument for cupsfilter or lp; both re-parse it as an options
    text, so a value with blanks, quotes or backslashes is quoted."""
    if any(c in value for c in ' \t"\'\\'):
        value = '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')
    return "%s=%s" % (name, value)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def outer_ids():
    """In a user namespace where only our own ids are mapped to root, the ids
    they stand for outside; None when we are really root or not root."""
    if os.getuid() != 0:
        return None
    try:
        with open("/proc/self/uid_map") as f:
            uid_map = f.read().split()
        with open("/proc/self/gid_map") as f:
            gid_map = f.read().split()
    except OSError:
        return None
    if uid_map[:3] == ["0", "0", "4294967295"]:
        return None
    return uid_map[1], gid_map[1]


def _die_with_parent():
    # cupsd must not outlive the test, even when the test itself is killed.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


class PrivateCupsd:
    """A cupsd of our own on 127.0.0.1:<free port> with its own configuration,
    spool, state and ServerBin.  Always call stop()."""

    def __init__(self, root):
        self.root = root
        self.proc = None
        self.port = None
        base = root.mkdir("cups")
        self.etc = root.mkdir("cups/etc")
        self.logs = root.mkdir("cups/log")
        self.out = root.mkdir("cups/out", 0o777)
        for d in ("cache", "state", "spool", "spool/tmp"):
            root.mkdir("cups/" + d, 0o1777 if d == "spool/tmp" else 0o755)
        # cupsd runs the filter as its own user: the filter comes from a copy
        # that user can reach wherever the clone lies.
        program, libraries = reachable_filter(root)
        self.serverbin = make_serverbin(root, "serverbin-cupsd", program, wrapper=False,
                                        library_path=libraries)
        self.base = base

    def _write_config(self):
        b = self.base
        with open(os.path.join(self.etc, "cups-files.conf"), "w") as f:
            f.write("ServerRoot %s\n" % self.etc)
            f.write("ServerBin %s\n" % self.serverbin)
            f.write("DataDir /usr/share/cups\n")
            f.write("CacheDir %s/cache\n" % b)
            f.write("StateDir %s/state\n" % b)
            f.write("RequestRoot %s/spool\n" % b)
            # cupsd hands its TempDir to filters as TMPDIR and HOME.
            f.write("TempDir %s/spool/tmp\n" % b)
            f.write("AccessLog %s/access_log\n" % self.logs)
            f.write("ErrorLog %s/error_log\n" % self.logs)
            f.write("PageLog %s/page_log\n" % self.logs)
            f.write("FileDevice Yes\n")
            f.write("PrintcapFormat bsd\n")
            f.write("SetEnv TESSARO_SYSROOT %s\n" % self.root.sysroot)
            if os.environ.get("TESSARO_STRICT"):
                f.write("SetEnv TESSARO_STRICT %s\n" % os.environ["TESSARO_STRICT"])
        with open(os.path.join(self.etc, "cupsd.conf"), "w") as f:
            f.write("LogLevel debug\n")
            f.write("Listen 127.0.0.1:%d\n" % self.port)
            f.write("Browsing No\nWebInterface No\nDefaultAuthType None\n")
            f.write("MaxJobTime 60\nJobRetryLimit 0\nErrorPolicy abort-job\n")
            f.write("<Location />\nOrder allow,deny\nAllow all\n</Location>\n")
            f.write("<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n"
                    "</Limit>\n</Policy>\n")

    def start(self, timeout=20):
        require_tools("cupsd", "lpadmin", "lp", "lpstat")
        self.port = free_port()
        self._write_config()
        cmd = ["cupsd", "-f", "-c", os.path.join(self.etc, "cupsd.conf"),
               "-s", os.path.join(self.etc, "cups-files.conf")]
        ids = outer_ids()
        if ids is not None:
            # Root only inside a user namespace: let cupsd run as the real
            # user, so it runs its filters as that user too.
            cmd = ["unshare", "-U", "--map-user=" + ids[0], "--map-group=" + ids[1]] + cmd
        stderr_path = os.path.join(self.logs, "cupsd.stderr")
        with open(stderr_path, "wb") as stderr:
            self.proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=stderr,
                                         env=self.root.env(), start_new_session=True,
                                         preexec_fn=_die_with_parent)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                with open(stderr_path, errors="replace") as f:
                    text = f.read()
                raise RuntimeError("cupsd ended at once (status %s): %s\n%s" % (
                    self.proc.returncode, text, self.error_log()))
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("cupsd did not listen on port %d within %d s\n%s"
                           % (self.port, timeout, self.error_log()))

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(timeout=10)
        self.proc = None

    def host(self):
        return "127.0.0.1:%d" % self.port

    def client(self, *args, timeout=30):
        p = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           env=self.root.env(), timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace")

    def add_queue(self, name, ppd):
        device = "file://" + os.path.join(self.out, name + ".prn")
        rc, out = self.client("lpadmin", "-h", self.host(), "-p", name, "-E",
                              "-v", device, "-P", ppd)
        if rc != 0:
            raise RuntimeError("lpadmin failed (%d): %s\n%s" % (rc, out, self.error_log()))
        return os.path.join(self.out, name + ".prn")

    def submit(self, queue, document, options, copies=1):
        args = ["lp", "-h", self.host(), "-d", queue, "-n", str(copies)]
        for k, v in options.items():
            args += ["-o", option_arg(k, v)]
        args.append(document)
        rc, out = self.client(*args)
        m = re.search(r"request id is (\S+)", out)
        if rc != 0 or not m:
            raise RuntimeError("lp failed (%d): %s\n%s" % (rc, out, self.error_log()))
        return m.group(1)

    def wait_job(self, job, timeout=60):
        """Waits until the job has left the queue; returns its final state
        ("completed", "aborted", ...)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            rc, out = self.client("lpstat", "-h", self.host(), "-W", "not-completed", "-o")
            if rc == 0 and job not in out.split():
                break
            time.sleep(0.2)
        else:
            raise RuntimeError("job %s did not end within %d s\n%s"
                               % (job, timeout, self.error_log()))
        rc, out = self.client("lpstat", "-h", self.host(), "-W", "completed", "-o")
        return "completed" if job in out.split() else "not completed"

    def error_log(self, lines=60):
        """The end of cupsd's log: its warnings and errors and what the jobs'
        filters reported."""
        try:
            with open(os.path.join(self.logs, "error_log"), errors="replace") as f:
                text = [l for l in f.read().splitlines()
                        if not l.startswith("D ") or "[Job " in l]
        except OSError:
            return "(no cupsd error log)"
        return "--- cupsd error_log (last %d lines) ---\n%s" % (lines, "\n".join(text[-lines:]))


class JobStream:
    """The bytes the printer would receive, split into PJL header, PostScript
    and PJL job end."""

    ENTER = b"@PJL ENTER LANGUAGE = POSTSCRIPT\n"
    EOJ = UEL + b"@PJL EOJ\n@PJL ECHO EOJ\n"

    def __init__(self, data):
        self.data = data
        start = data.find(self.ENTER)
        end = data.find(self.EOJ)  # a printer stops at the first job end
        self.header_bytes = data[:start] if start >= 0 else b""
        self.postscript = data[start + len(self.ENTER):end] if 0 <= start < end else b""
        self.trailer = data[end:] if end >= 0 else b""

    def header_lines(self):
        return self.header_bytes.decode("latin-1").split("\n")

    def problems_with_wrapper(self):
        """What is wrong with the PJL wrapper, as texts (empty when fine)."""
        p = []
        if not self.data.startswith(UEL + b"@PJL JOB\n"):
            p.append("stream does not begin with UEL + '@PJL JOB': %r" % self.data[:40])
        if self.data.find(self.ENTER) < 0:
            p.append("no '@PJL ENTER LANGUAGE = POSTSCRIPT' line")
        if not self.trailer:
            p.append("no PJL job end (UEL @PJL EOJ / @PJL ECHO EOJ) after the document; "
                     "stream ends with %r" % self.data[-80:])
        elif not self.trailer.rstrip(b"\r\n").endswith(UEL) and \
                self.trailer != self.EOJ:
            p.append("unexpected bytes after the job end: %r" % self.trailer)
        return p

    def page_comments(self):
        return len(re.findall(rb"^%%Page: ", self.postscript, re.M))


# Defines what the printer's firmware provides, so that Ghostscript can run
# the PostScript part of a job stream.
PRINTER_PROLOG = b"""%!
/TSOptions << /setTSoptions { pop } bind >> /ProcSet defineresource pop
"""


def rendered_pages(postscript, workdir):
    """Number of pages Ghostscript produces from the PostScript part."""
    path = os.path.join(workdir, "render.ps")
    with open(path, "wb") as f:
        f.write(PRINTER_PROLOG)
        f.write(postscript)
    p = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    text = p.stdout.decode("latin-1")
    return len(re.findall(r"^%%HiResBoundingBox:", text, re.M)), p.returncode, text[-2000:]


def printed_sides(postscript, workdir):
    """Prints the PostScript part of a job stream with Ghostscript behind the
    stand-in for the printer's resources (tests/render/printer-prelude.ps).
    Returns the page numbers a reader finds on each sheet side the printer
    ejects (from the "page N of M" texts of make-sample-ps documents), and the
    printer's log: its page-device requests as dictionaries and "SIDE"."""
    path = os.path.join(workdir, "printed.ps")
    with open(path, "wb") as f:
        f.write(postscript)
    texts = os.path.join(workdir, "printed-sides")
    shutil.rmtree(texts, ignore_errors=True)
    os.mkdir(texts)
    prelude = os.path.join(source_root(), "tests", "render", "printer-prelude.ps")
    p = subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite",
                        "-sOutputFile=" + os.path.join(texts, "%04d.txt"), prelude, path],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    out = p.stdout.decode("latin-1")
    if p.returncode != 0:
        raise AssertionError("Ghostscript failed on the job's PostScript:\n" + out[-2000:])
    log = []
    for line in out.splitlines():
        if line == "SIDE":
            log.append("SIDE")
        elif line.startswith("PD"):
            log.append(dict(item.split("=", 1) for item in line.split()[1:]))
    sides = []
    for name in sorted(os.listdir(texts)):
        with open(os.path.join(texts, name), errors="replace") as f:
            sides.append(sorted(int(n) for n in re.findall(r"page (\d+) of \d+", f.read())))
    return sides, log


def requested(log, key):
    """The value of a page-device key in force for the first side, or None."""
    value = None
    for entry in log:
        if entry == "SIDE":
            break
        value = entry.get(key, value)
    return value


def hexed(text):
    return text.encode("utf-8").hex().upper()


def mode_bits(path):
    return stat.S_IMODE(os.stat(path).st_mode)
