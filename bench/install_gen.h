// Large, deterministic old/new installation pairs for the scale benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// Small, fast and the same on every host (the standard distributions are
// not), so a seed always gives the same tree.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [low, high].
  std::uint64_t Between(std::uint64_t low, std::uint64_t high);
  // True with probability per_mille / 1000.
  bool Chance(unsigned per_mille) { return Between(0, 999) < per_mille; }

 private:
  std::uint64_t state_;
};

struct PairOptions {
  int files = 20000;           // files in the old init folder, at every depth
  int iosys_sections = 3000;   // sections of the old iosys.ini
  int port_lines = 100000;     // port lines of the old io_inf.ini
  std::uint64_t seed = 1;
};

// What WritePair made, for the report.
struct PairSummary {
  int old_files = 0;
  int old_folders = 0;
  int new_files = 0;
  std::uint64_t old_bytes = 0;
  std::uintmax_t largest_ini_bytes = 0;
  std::string largest_ini;  // path below the root
};

// Writes below `root` (which must not exist yet):
//   c/ZTC_OLDINST/INIT/...    the old installation's init folder
//   new-template/INIT/...     the new installation, to be copied to
//                             c/ZTC/ROBOTER before each run; with Log/
//   c/ZTC/CONVERT/PROGRESS.UPG
//   registry.ini              InstallationDir=C:\ZTC\ROBOTER
// so that with INILIFTER_DRIVE_C=root/c and INILIFTER_REGISTRY=
// root/registry.ini the run is: inilifter "C:\ZTC_OLDINST | C:\ZTC\ROBOTER".
PairSummary WritePair(const std::filesystem::path& root,
                      const PairOptions& options);

// Old iosys.ini: [DRIVERS], [CONFIG], `sections` sections in all (the kept
// ones among them), entries of realistic length, [END SECTION] last.
std::string OldIosysIni(int sections, Rng& rng);

// New iosys.ini: [DRIVERS] listing the six drivers, [CONFIG], a handful of
// sections of its own, some shared with the old file, [END SECTION] last.
std::string NewIosysIni(Rng& rng);

// Old io_inf.ini: `port_lines` port lines over the driver sections, with
// comments, blank lines and entries that are not ports.
std::string OldIoInfIni(int port_lines, Rng& rng);

// Writes `data` to `path`, creating its folders. Aborts the program with a
// message on failure (a generator has nothing to recover).
void WriteFile(const std::filesystem::path& path, const std::string& data);

}  // namespace bench
