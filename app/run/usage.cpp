/*
 * Holds the program's usage text and the message shown when the upgrade dialog cannot be shown.
 * The middle of the text is chosen at compile time by host. ReportNoDialog ends by writing the
 * whole text to standard error, so a user who gets no dialog still sees every option.
 */
#include "app/run/usage.h"

#include <cstdio>

#include "platform/say.h"

// Adjacent literals join into one constant. The _WIN32 branch picks the host paragraphs: on
// Windows the registry and console, elsewhere the environment variables. The usage tests need
// every line to stay under 80 columns. They also need each option's entry to start on a fresh line
// after two blanks, so keep that layout when adding an option. On POSIX an exit value of -1 is
// seen modulo 256, which is why that branch says 255.
const char* const kUsage =
    "usage: inilifter [--preview] [--backup] [--report FILE] [--]\n"
    "                 \"OLD-INSTALLATION | NEW-INSTALLATION [| V1]\"\n"
    "       inilifter --undo NEW-INSTALLATION\n"
    "       inilifter --batch JOBS [--jobs N] [--time-limit SECONDS] [--force]\n"
    "                 [--preview] [--backup] [--report FOLDER]\n"
    "       inilifter --prepare NEW-SOFTWARE --out OUT [batch options] BACKUP...\n"
    "       inilifter                 (no arguments: the upgrade dialog)\n"
    "       inilifter --help | --version\n"
    "\n"
    "Runs unattended: carries the progress settings that PROGRESS.UPG lists\n"
    "from OLD-INSTALLATION\\INIT\\PROGRESS.INI into the new one, then "
    "converts\n"
    "OLD-INSTALLATION\\INIT into NEW-INSTALLATION\\INIT. V1 keeps the old\n"
// Where things are found is the host's business; the options are the same.
#ifdef _WIN32
    "iosys.ini. The tail may also be given in parts, with the | quoted:\n"
    "inilifter C:\\ZTC_OLDINST \"|\" C:\\ZTC\\ROBOTER\n"
    "\n"
    "PROGRESS.UPG is looked up beside the executable, else in\n"
    "C:\\ZTC\\CONVERT. The run log inilifter.log is written into the Log\n"
    "folder of the installation folder that the registry value\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version\\InstallationDir "
    "names,\n"
    "else its Roboter\\Log folder, else C:\\. Exit code 0 on success, -1 on\n"
    "failure. A summary of the run goes to the console it was started from.\n"
#else
    "iosys.ini. The arguments are joined by single blanks, so the tail may\n"
    "also be given in parts: inilifter 'C:\\ZTC_OLDINST' '|' 'C:\\ZTC\\ROBOTER'\n"
    "\n"
    "Folders are Windows-style paths. PROGRESS.UPG is looked up beside the\n"
    "executable, else in C:\\ZTC\\CONVERT. The run log inilifter.log is\n"
    "written into the installation's Log folder, else its Roboter\\Log\n"
    "folder, else C:\\. Exit status 0 on success, 255 (-1) on failure.\n"
    "A summary of the run goes to standard error.\n"
#endif
    "\n"
    "Options (before the tail; -- ends them):\n"
    "  --preview        run the whole conversion without changing any file;\n"
    "                   the run log goes to standard output\n"
    "  --backup         copy NEW-INSTALLATION\\INIT beside it as\n"
    "                   INIT.before-inilifter-YYYYMMDD-HHMMSS before the run\n"
    "  --report FILE    write what the run changed in the new INIT folder:\n"
    "                   JSON, or text when FILE ends in .txt or is -\n"
    "  --undo NEW-INSTALLATION\n"
    "                   put the newest INIT.before-inilifter-* back as INIT\n"
    "  --log-folder FOLDER\n"
    "                   write the run log into FOLDER (created when missing)\n"
    "  --take-turns FILE\n"
    "                   a batch's job: waits for the lock of FILE before it\n"
    "                   opens the files every job opens (PROGRESS.UPG)\n"
    "\n"
    "Batch (each job a whole run in a process of its own, several at once):\n"
    "  --batch JOBS     one tail per line of the file JOBS (blank lines and\n"
    "                   # lines skipped); each run log goes into the Log\n"
    "                   folder of the job's new installation\n"
    "  --prepare NEW-SOFTWARE --out OUT BACKUP...\n"
    "                   for each BACKUP, OUT/<its name> as a copy of the\n"
    "                   fresh installation NEW-SOFTWARE, converted from BACKUP\n"
    "  --jobs N         jobs side by side (default: one per processor)\n"
    "  --time-limit SECONDS\n"
    "                   a job still running then is killed (default 600)\n"
    "  --force          run jobs an earlier batch finished, too\n"
    "  --report FOLDER  each job's report as FOLDER/<job>.json\n"
#ifndef _WIN32
    "\n"
    "Environment:\n"
    "  INILIFTER_DRIVE_<L>  host folder standing for drive <L>:, by default\n"
    "      ${XDG_DATA_HOME:-$HOME/.local/share}/inilifter/drive_<l>\n"
    "  INILIFTER_REGISTRY   registry file: the installation folder is the\n"
    "                       value InstallationDir in section\n"
    "                       [HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version],\n"
    "                       by default\n"
    "      ${XDG_CONFIG_HOME:-$HOME/.config}/inilifter/registry.ini\n"
#endif
    ;

// The reason is put into one sentence that also names the unattended command form. The blank line
// and the full usage then follow it on standard error.
void ReportNoDialog(const std::string& why) {
  platform::Say("cannot show the upgrade dialog: " + why +
                "; run it unattended: inilifter \"OLD-INSTALLATION | "
                "NEW-INSTALLATION [| V1]\"");
  std::fputs("\n", stderr);
  std::fputs(kUsage, stderr);
}
