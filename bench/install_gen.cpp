/*
 * Generates a seeded pair of installations for benchmarks. Under a root that must not exist yet,
 * it writes an old INIT tree, a new template INIT tree, a PROGRESS.UPG list and a registry file.
 * One Rng feeds every choice, so the same options and seed give the same bytes as long as the
 * calls keep their order. WritePair writes the named special files first. It then scatters
 * generated files over a fixed folder tree, sometimes adding a new-side counterpart, and returns
 * counts plus the largest old INI. Any failed write ends the process with status 1.
 */
#include "bench/install_gen.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ascii_case.h"

namespace bench {
namespace fs = std::filesystem;

namespace {

using platform::UpperCased;

// Every generated line ends in CR LF, and WriteFile writes in binary mode so these bytes land
// unchanged.
constexpr const char* kCrLf = "\r\n";

// Drivers of the old io_inf.ini, with their share of the port lines in
// per mille; the new iosys.ini lists all six.
struct DriverShare {
  const char* old_section;
  unsigned per_mille;
};
// The shares add up to 1000; OldIoInfIni gives the last driver whatever integer division left
// over.
constexpr std::array<DriverShare, 6> kDriverShares = {{
    {"MFC", 300}, {"CAN", 250}, {"SENSOR", 150},
    {"INTERBUS", 150}, {"FIPIO", 100}, {"SBIP", 50},
}};

constexpr std::array<const char*, 16> kTopFolders = {
    "Tools", "User", "Config", "Cell", "Axis", "Tech", "Prog", "Macro",
    "Sps", "Safety", "Welding", "Gripper", "Vision", "Conveyor", "Palette",
    "cexcept",  // named like an excluded file: walked all the same
};
// With 16 top folders, each having 5 children of 4 grandchildren, TreeFolders yields 1 + 16 × (1 +
// 5 × 5) = 417 entries.
constexpr int kChildFolders = 5;
constexpr int kGrandchildFolders = 4;

constexpr std::array<const char*, 12> kFilePrefixes = {
    "axis", "tool", "base", "load", "MACHINE", "Cal",
    "prog", "sps", "Weld", "grip", "TECH", "user",
};

// Excluded names that old installations also keep in subfolders.
constexpr std::array<const char*, 4> kExcludedInSubfolders = {
    "IOSYS.INI", "hw_inf.ini", "Language.ini", "bios.ini",
};

// snprintf returns the length it wanted, not what fit. A 600-character line is cut to the 511
// bytes before the terminator, and a result of 0 or an error appends nothing.
void Append(std::string& out, const char* format, auto... args) {
  char line[512];
  int n = std::snprintf(line, sizeof line, format, args...);
  if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line
                                  ? static_cast<std::size_t>(n)
                                  : sizeof line - 1);
}

// An INI file of about `size` bytes.
std::string IniText(std::size_t size, Rng& rng) {
  // Stops once the size is reached, checked after each key line. The text can therefore run over
  // by one line or one section header, which the extra 128 reserved bytes absorb.
  std::string out;
  out.reserve(size + 128);
  out += "; generated settings\r\n";
  int section = 0;
  while (out.size() < size) {
    Append(out, "\r\n[SECTION%d]\r\n", ++section);
    int keys = static_cast<int>(rng.Between(4, 20));
    for (int k = 0; k < keys && out.size() < size; ++k) {
      if (rng.Chance(100)) {
        Append(out, "; note %llu\r\n",
               static_cast<unsigned long long>(rng.Between(0, 99999)));
      }
      Append(out, "KEY_%d=%llu,%llu%s", k,
             static_cast<unsigned long long>(rng.Between(0, 99999)),
             static_cast<unsigned long long>(rng.Between(0, 999)), kCrLf);
    }
  }
  return out;
}

// A data file of `size` bytes: text lines or binary bytes.
std::string DataBytes(std::size_t size, Rng& rng) {
  std::string out;
  out.reserve(size + 8);
  // The binary branch appends whole 8-byte words in host byte order. For a size of 150 that is 19
  // words, or 152 bytes, which resize cuts back to 150.
  if (rng.Chance(500)) {
    while (out.size() < size) {
      Append(out, "%llu;%llu;%llu\r\n",
             static_cast<unsigned long long>(rng.Between(0, 1u << 20)),
             static_cast<unsigned long long>(rng.Between(0, 1u << 20)),
             static_cast<unsigned long long>(rng.Between(0, 1u << 20)));
    }
  } else {
    while (out.size() < size) {
      std::uint64_t word = rng.Next();
      out.append(reinterpret_cast<const char*>(&word), sizeof word);
    }
  }
  out.resize(size);
  return out;
}

// Size of one file: mostly small, some medium, a few large.
std::size_t FileSize(Rng& rng) {
  // Of the 10000 values of u: 8500 give 150 to 4096 bytes, 1300 give up to 16 KiB, 195 give up to
  // 64 KiB, and the last 5 give 1 to 4 MiB.
  std::uint64_t u = rng.Between(0, 9999);
  if (u < 8500) return rng.Between(150, 4096);
  if (u < 9800) return rng.Between(4096, 16384);
  if (u < 9995) return rng.Between(16384, 65536);
  return rng.Between(1 << 20, 4 << 20);
}

std::string FileContents(const std::string& name, Rng& rng) {
  std::size_t size = FileSize(rng);
  // The suffix test ignores case, so ".INI" and ".ini" both count; a name of four characters or
  // fewer is never an INI.
  bool ini =
      name.size() > 4 && UpperCased(name.substr(name.size() - 4)) == ".INI";
  return ini ? IniText(size, rng) : DataBytes(size, rng);
}

// Five of the eight extension slots are INI, one of them upper-case. For number 42 with prefix
// "tool" and ".INI" the name is "tool_00042.INI"; the running number keeps names unique.
std::string FileName(int number, Rng& rng) {
  static constexpr std::array<const char*, 8> kExtensions = {
      ".ini", ".ini", ".ini", ".ini", ".INI", ".dat", ".src", ".txt"};
  std::string name = kFilePrefixes[rng.Between(0, kFilePrefixes.size() - 1)];
  char digits[16];
  std::snprintf(digits, sizeof digits, "_%05d", number);
  name += digits;
  name += kExtensions[rng.Between(0, kExtensions.size() - 1)];
  return name;
}

// Folders of the init tree, relative to INIT ("" is INIT itself).
std::vector<std::string> TreeFolders() {
  std::vector<std::string> folders = {""};
  for (const char* top : kTopFolders) {
    folders.push_back(top);
    for (int c = 1; c <= kChildFolders; ++c) {
      std::string child = std::string(top) + "/Set0" + std::to_string(c);
      folders.push_back(child);
      for (int g = 1; g <= kGrandchildFolders; ++g) {
        folders.push_back(child + "/part_" + std::to_string(g));
      }
    }
  }
  return folders;
}

std::string HwInfIni(bool old_version) {
  std::string out =
      "; hardware configuration\r\n[CONFIG]\r\nROBOT_TYPE=TR16\r\n"
      "CABINET=ED05\r\n\r\n[SERIAL]\r\n";
  out += old_version ? "COM1=3964R ; programming port\r\nCOM2=LSV2\r\n"
                       "BAUD_COM1=9600\r\nPARITY_COM1=EVEN\r\n"
                     : "COM1=OFF\r\nCOM2=OFF\r\n";
  out += "\r\n[SAFETY]\r\nESTOP_CHANNELS=2\r\n";
  return out;
}

std::string SerialIni(bool old_version) {
  return old_version ? "[3964R]\r\nCHAR_TIMEOUT=1000\r\nACK_TIMEOUT=2000\r\n"
                       "RETRIES=6\r\n\r\n[LSV2]\r\nBAUD=9600\r\n"
                     : "[3964R]\r\nACK_TIMEOUT=2000\r\nRETRIES=3\r\n";
}

std::string ProgressIni(bool old_version) {
  return old_version ? "[PROGRESS]\r\nPROGRAM=cell1\r\nSTEP=42\r\n"
                       "CYCLE_COUNT=1234567\r\n\r\n[TOOL]\r\nTOOL_NO=3\r\n"
                       "TCP_CHECKED=1\r\n"
                     : "[PROGRESS]\r\nPROGRAM=\r\nSTEP=\r\n\r\n[TOOL]\r\n"
                       "TOOL_NO=\r\n";
}

// Names, section by section, the keys of the old PROGRESS.INI. The new file leaves PROGRAM, STEP
// and TOOL_NO empty and has no CYCLE_COUNT or TCP_CHECKED.
constexpr const char* kProgressUpg =
    "; progress settings an upgrade carries over\r\n[PROGRESS]\r\nPROGRAM\r\n"
    "STEP\r\nCYCLE_COUNT\r\n\r\n[TOOL]\r\nTOOL_NO\r\nTCP_CHECKED\r\n";

// Has the section and value layout the usage describes for the INILIFTER_REGISTRY file.
constexpr const char* kRegistryIni =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version]\r\n"
    "InstallationDir=C:\\ZTC\\ROBOTER\r\n";

// Sections that both iosys.ini files have.
constexpr int kSharedIosysSections = 20;

}  // namespace

std::uint64_t Rng::Next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Both ends are inclusive: Between(4, 20) gives one of 17 values.
std::uint64_t Rng::Between(std::uint64_t low, std::uint64_t high) {
  return low + Next() % (high - low + 1);
}

// `written` starts at 2 for DRIVERS and CONFIG, and END SECTION adds the last one, so `sections`
// is the total. For 30, "Bosch" lands at index 10 and "perceptron" at 20. The remaining 25 become
// USER_IO_1 to USER_IO_20, matching the new file, then names such as MAP_00021.
std::string OldIosysIni(int sections, Rng& rng) {
  std::string out =
      "; I/O system\r\n[DRIVERS]\r\nMFC=0,mfc_init,mfc.o\r\n"
      "INTERBUS=1,ibs_init,ibs.o\r\nDEVNET=2,devnet_init,devnet.o\r\n\r\n"
      "[CONFIG]\r\nCYCLE=12\r\nWATCHDOG=ON\r\n\r\n";
  int written = 2;
  int user = 0;
  // Kept sections in another case than the kept list spells them.
  const std::array<const char*, 2> kept = {"Bosch", "perceptron"};
  for (; written < sections - 1; ++written) {
    if (written == sections / 3) {
      Append(out, "[%s]\r\nMODE=1\r\n\r\n", kept[0]);
      continue;
    }
    if (written == 2 * sections / 3) {
      Append(out, "[%s]\r\nPORT=4\r\n\r\n", kept[1]);
      continue;
    }
    ++user;
    if (user <= kSharedIosysSections) {
      Append(out, "[USER_IO_%d]\r\n", user);
    } else {
      static constexpr std::array<const char*, 4> kKinds = {"MAP", "GROUP",
                                                             "SIGNAL", "CELL"};
      Append(out, "[%s_%05d]\r\n", kKinds[rng.Between(0, kKinds.size() - 1)],
             user);
    }
    // Such a section gets only a blank line, so a header directly followed by another header is
    // generated too.
    if (rng.Chance(30)) {  // a section without entries
      out += kCrLf;
      continue;
    }
    if (rng.Chance(150)) out += "; site specific\r\n";
    int entries = static_cast<int>(rng.Between(3, 12));
    for (int e = 0; e < entries; ++e) {
      Append(out, "SIGNAL_%d=%llu,%llu ; bit %d\r\n", e,
             static_cast<unsigned long long>(rng.Between(1, 4096)),
             static_cast<unsigned long long>(rng.Between(0, 1)), e);
    }
    out += kCrLf;
  }
  out += "[END SECTION]\r\nOLD_MARK=1\r\n";
  return out;
}

// Writes 40 numbered sections: USER_IO_1 to USER_IO_20, shared with the old file, then NEW_ONLY_21
// to NEW_ONLY_40, since s keeps counting. BOSCH is spelled in upper case against the old "Bosch".
std::string NewIosysIni(Rng& rng) {
  std::string out =
      "[DRIVERS]\r\nMFC=0,mfc_init,mfc.o\r\nINTERBUS=1,ibs_init,ibs.o\r\n"
      "DEVNET=2,devnet_init,devnet.o\r\nLIBO=3,libo_init,libo.o\r\n"
      "FIPIO=4,fipio_init,fipio.o\r\nSBIP=5,sbip_init,sbip.o\r\n\r\n"
      "[CONFIG]\r\nCYCLE=8\r\nWATCHDOG=ON\r\n\r\n[MFC]\r\nINW0=2,0\r\n\r\n";
  for (int s = 1; s <= kSharedIosysSections * 2; ++s) {
    if (s <= kSharedIosysSections) {
      Append(out, "[USER_IO_%d]\r\n", s);
    } else {
      Append(out, "[NEW_ONLY_%d]\r\n", s);
    }
    Append(out, "DEFAULT=%llu\r\n\r\n",
           static_cast<unsigned long long>(rng.Between(0, 9)));
  }
  out += "[BOSCH]\r\nMODE=2\r\n\r\n[END SECTION]\r\nEOF_MARK=1\r\n";
  return out;
}

std::string OldIoInfIni(int port_lines, Rng& rng) {
  std::string out = "; I/O assignments\r\n[GLOBAL]\r\nVERSION=3\r\n\r\n";
  int left = port_lines;
  for (std::size_t d = 0; d < kDriverShares.size(); ++d) {
    // For 999 port lines, integer division gives 299, 249, 149, 149 and 99, and SBIP takes the 54
    // left over, so the total is exact.
    int lines = d + 1 == kDriverShares.size()
                    ? left
                    : port_lines * static_cast<int>(kDriverShares[d].per_mille) /
                          1000;
    left -= lines;
    // Headers in the case the old files happen to use.
    std::string header = kDriverShares[d].old_section;
    // Odd positions are lower-cased: can, interbus and sbip.
    if (d % 2 == 1) {
      for (char& c : header) c = platform::AsciiLower(c);
    }
    Append(out, "[%s]  ; driver %zu\r\n", header.c_str(), d);
    Append(out, "BUS_ADDR=%zu\r\n", d + 1);
    for (int i = 1; i <= lines; ++i) {
      if (i % 50 == 1) Append(out, "; block %d\r\n", i / 50);
      if (i % 200 == 0) out += kCrLf;
      bool in = rng.Chance(500);
      bool analog = rng.Chance(100);
      const char* key = in ? (i % 7 == 0 ? "portin" : "PORTIN")
                           : "PORTOUT";
      const char* indent = i % 11 == 0 ? "  " : "";
      if (analog) {
        Append(out, "%s%s%d = A, %llu, %llu, %llu, %llu\r\n", indent, key, i,
               static_cast<unsigned long long>(rng.Between(1, 64)),
               static_cast<unsigned long long>(rng.Between(0, 15)),
               static_cast<unsigned long long>(rng.Between(0, 15)),
               static_cast<unsigned long long>(rng.Between(0, 4095)));
      } else if (rng.Chance(300)) {
        Append(out, "%s%s%d=D,%llu ;signal %d\r\n", indent, key, i,
               static_cast<unsigned long long>(rng.Between(1, 2048)), i);
      } else {
        Append(out, "%s%s%d=D,%llu\r\n", indent, key, i,
               static_cast<unsigned long long>(rng.Between(1, 2048)));
      }
    }
    out += kCrLf;
  }
  out += "[ROUTING]\r\nMODE=direct\r\n";
  return out;
}

void WriteFile(const fs::path& path, const std::string& data) {
  std::error_code error;
  // A failure here is ignored on purpose; it shows up at fopen, which reports the path and exits.
  fs::create_directories(path.parent_path(), error);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr ||
      std::fwrite(data.data(), 1, data.size(), file) != data.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "make_install_pair: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

PairSummary WritePair(const fs::path& root, const PairOptions& options) {
  // Refusing an existing root keeps files of an earlier run from mixing into the counts.
  if (fs::exists(root)) {
    std::fprintf(stderr, "make_install_pair: %s exists already\n",
                 root.c_str());
    std::exit(1);
  }
  Rng rng(options.seed);
  PairSummary summary;
  const fs::path old_init = root / "c/ZTC_OLDINST/INIT";
  const fs::path new_root = root / "new-template";
  const fs::path new_init = new_root / "INIT";

  // Tracks the largest old INI with a strict >, so among equal sizes the first one written stays.
  auto write_old = [&](const std::string& relative, const std::string& data) {
    WriteFile(old_init / relative, data);
    ++summary.old_files;
    summary.old_bytes += data.size();
    bool ini = relative.size() > 4 &&
               UpperCased(relative.substr(relative.size() - 4)) == ".INI";
    if (ini && data.size() > summary.largest_ini_bytes) {
      summary.largest_ini_bytes = data.size();
      summary.largest_ini = "c/ZTC_OLDINST/INIT/" + relative;
    }
  };
  auto write_new = [&](const std::string& relative, const std::string& data) {
    WriteFile(new_init / relative, data);
    ++summary.new_files;
  };

  // The files the steps read, and the excluded ones, at the top.
  write_old("iosys.ini", OldIosysIni(options.iosys_sections, rng));
  write_old("io_inf.ini", OldIoInfIni(options.port_lines, rng));
  write_old("hw_inf.ini", HwInfIni(true));
  write_old("serial.ini", SerialIni(true));
  write_old("PROGRESS.INI", ProgressIni(true));
  write_old("ESCDIAG.INI", IniText(900, rng));
  write_old("language.ini", IniText(2000, rng));
  write_old("softkeyvw.ini", IniText(3000, rng));
  // The new side spells some excluded names in another case (ESCDiag.ini) and has bios.ini at the
  // top, which the old side keeps only in subfolders.
  write_new("iosys.ini", NewIosysIni(rng));
  write_new("io_inf.ini", "[MFC]\r\nPORTIN1=D,1\r\n");
  write_new("hw_inf.ini", HwInfIni(false));
  write_new("serial.ini", SerialIni(false));
  write_new("PROGRESS.INI", ProgressIni(false));
  write_new("ESCDiag.ini", IniText(1000, rng));
  write_new("language.ini", IniText(2500, rng));
  write_new("bios.ini", IniText(500, rng));

  const std::vector<std::string> folders = TreeFolders();
  // Some deep folders only the old installation has: the walk creates them.
  std::vector<bool> old_only(folders.size(), false);
  // Some folders the new installation spells in upper case.
  std::vector<bool> upper_in_new(folders.size(), false);
  // Starts at 1 so INIT itself is never old-only or upper-cased. Old-only applies only to part_
  // folders, and upper case only to top folders.
  for (std::size_t f = 1; f < folders.size(); ++f) {
    old_only[f] = folders[f].find("part_") != std::string::npos &&
                  rng.Chance(300);
    upper_in_new[f] = folders[f].find('/') == std::string::npos &&
                      rng.Chance(150);
  }
  // Only the top component changes: with Cell flagged, "Cell/Set02/part_3" becomes
  // "CELL/Set02/part_3". An empty folder returns the bare name.
  auto new_spelling = [&](std::size_t f, const std::string& name) {
    std::string folder = folders[f];
    std::size_t top_end = folder.find('/');
    std::string top = folder.substr(0, top_end);
    for (std::size_t t = 1; t < folders.size(); ++t) {
      if (folders[t] == top && upper_in_new[t]) top = UpperCased(top);
    }
    folder = top_end == std::string::npos ? top : top + folder.substr(top_end);
    return folder.empty() ? name : folder + "/" + name;
  };

  int excluded_deep = 0;
  // Indexes 1, 18, 35 and so on. Of the 25 below 417, the cap of 24 stops after index 392, cycling
  // through the four excluded names.
  for (std::size_t f = 1; f < folders.size() && excluded_deep < 24; f += 17) {
    write_old(folders[f] + "/" +
                  kExcludedInSubfolders[excluded_deep %
                                        kExcludedInSubfolders.size()],
              IniText(600, rng));
    ++excluded_deep;
  }

  int number = 0;
  // old_files already counts the files written above, so options.files is the total number of old
  // files. If it is not larger than that count, no files are scattered.
  while (summary.old_files < options.files) {
    std::size_t f = rng.Between(0, folders.size() - 1);
    std::string name = FileName(++number, rng);
    std::string relative = folders[f].empty() ? name : folders[f] + "/" + name;
    write_old(relative, FileContents(name, rng));
    // Files in old-only folders never get a counterpart, so the tool has folders to create there.
    if (old_only[f] || !rng.Chance(700)) continue;
    // The new installation's version of the same file, now and then spelled
    // in upper case, now and then read-only.
    std::string new_name = rng.Chance(20) ? UpperCased(name) : name;
    std::string new_relative = new_spelling(f, new_name);
    write_new(new_relative, FileContents(name, rng));
    // Made read-only after writing; a later write over it must deal with the mode.
    if (rng.Chance(10)) chmod((new_init / new_relative).c_str(), 0444);
  }
  // Attempts that hit an old-only folder are skipped, so fewer than files/20 may be written. The
  // "new_" prefix keeps them apart from every old name.
  for (int extra = 0; extra < options.files / 20; ++extra) {
    std::size_t f = rng.Between(0, folders.size() - 1);
    if (old_only[f]) continue;
    std::string name = "new_" + FileName(++number, rng);
    write_new(new_spelling(f, name), FileContents(name, rng));
  }
  // The template gets a Log folder, where a run against it can put its run log.
  fs::create_directories(new_root / "Log");

  // Minus one for INIT itself: 416 for the fixed tree.
  summary.old_folders = static_cast<int>(folders.size()) - 1;
  // Written outside both INIT trees, so they count toward neither summary.
  WriteFile(root / "c/ZTC/CONVERT/PROGRESS.UPG", kProgressUpg);
  WriteFile(root / "registry.ini", kRegistryIni);
  return summary;
}

}  // namespace bench
