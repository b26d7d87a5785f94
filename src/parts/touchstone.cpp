// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/touchstone.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "parts/values.h"

namespace mivo {

namespace {

enum class Format { ma, db, ri };
enum class MatrixFormat { full, lower, upper };

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while ((i = first_non_blank(text, i)) < text.size()) {
    std::size_t end = i;
    while (end < text.size() && !is_blank(text[end])) ++end;
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

std::optional<double> to_number(std::string word) {
  for (char& c : word) {
    if (c == ',') c = '.';
  }
  double value = 0;
  int fail_position = 0;
  if (!convert_decimal(word, true, value, fail_position)) return std::nullopt;
  return value;
}

std::optional<int> to_count(const std::string& word) {
  const std::optional<double> value = to_number(word);
  if (!value || *value != std::floor(*value) || *value < 1 || *value > 1e9) return std::nullopt;
  return static_cast<int>(*value);
}

std::string prefix_unit_text(char prefix) {
  return prefix == ' ' ? std::string("Hz") : std::string(1, prefix) + "Hz";
}

class TouchstoneFile {
 public:
  TouchstoneFile(DeviceRead& read, int ports) : read_(read), reader_(read.reader), ports_(ports) {}

  bool read() {
    bool first = true;
    while (!done_ && read_.next_line()) {
      std::string line = read_.line;
      if (first && char_at(line, first_non_blank(line)) == '!') {
        reader_.device_comment = line.substr(0, 86);
      }
      first = false;
      const std::size_t bang = line.find('!');
      if (bang != std::string::npos) line.erase(bang);
      const std::size_t start = first_non_blank(line);
      if (start >= line.size()) continue;
      const char c = line[start];
      if (reference_pending_) {
        if (is_value_char(c)) {
          if (!collect_reference(line.substr(start))) return false;
          continue;
        }
        if (!end_reference()) return false;
      }
      if (information_ && c != '[') continue;
      bool ok = true;
      if (c == '#') {
        ok = option_line(line.substr(start + 1));
      } else if (c == '[') {
        ok = keyword(line.substr(start));
      } else if (is_value_char(c)) {
        ok = data_line(line.substr(start));
      }
      if (!ok) return false;
    }
    if (read_.context.errors.parse_error) return false;
    if (reference_pending_ && !end_reference()) return false;
    if (!numbers_.empty() || !noise_numbers_.empty()) return read_.fail_line("Missing number(s)");
    if (read_.frequencies == nullptr || read_.frequencies->values.empty()) {
      if (version2_ && !network_data_) return read_.fail_in_file("[Network Data]", "not found");
      return read_.fail_in_file("s-parameters", "not found");
    }
    if (declared_frequencies_ > 0 &&
        static_cast<int>(read_.frequencies->values.size()) != declared_frequencies_) {
      return read_.fail_in_file("Number of frequencies", "does not match data");
    }
    if (declared_noise_frequencies_ > 0 &&
        static_cast<int>(read_.noise.size()) != declared_noise_frequencies_) {
      return read_.fail_in_file("Number of noise freq.", "does not match data");
    }
    read_.context.messages.message_lines[2].clear();
    return true;
  }

 private:
  bool fail_option(std::string_view text) { return read_.fail_in_file("Option line:", text); }

  bool option_line(const std::string& text) {
    if (option_seen_) return true;  // only the first option line counts
    option_seen_ = true;
    const std::vector<std::string> words = split_words(text);
    for (std::size_t k = 0; k < words.size(); ++k) {
      const std::string word = upper(words[k]);
      if (word == "HZ" || word == "KHZ" || word == "MHZ" || word == "GHZ" || word == "THZ") {
        unit_prefix_ = word.size() == 2 ? ' ' : word[0] == 'K' ? 'k' : word[0];
      } else if (word == "S" || word == "Y" || word == "Z") {
        parameter_ = word[0];
      } else if (word == "H" || word == "G") {
        return read_.fail_in_file(word + "-parameters", "not supported");
      } else if (word == "MA") {
        format_ = Format::ma;
      } else if (word == "DB") {
        format_ = Format::db;
      } else if (word == "RI") {
        format_ = Format::ri;
      } else if (word == "R") {
        option_reference_.clear();
        while (k + 1 < words.size()) {
          const std::optional<double> value = to_number(words[k + 1]);
          if (!value) break;
          if (!(*value > 0)) return fail_option("R must be above 0");
          option_reference_.push_back(*value);
          ++k;
        }
        if (option_reference_.empty()) return fail_option("R without value");
      } else {
        return fail_option(words[k]);
      }
    }
    return true;
  }

  bool fail_keyword(const std::string& name, std::string_view text) {
    return read_.fail_in_file("[" + name + "]", text);
  }

  bool keyword(const std::string& text) {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return read_.fail_in_file("Keyword without ]", "");
    const std::string name = text.substr(1, close - 1);
    std::string key;
    for (const std::string& word : split_words(upper(name))) key += (key.empty() ? "" : " ") + word;
    const std::string rest = text.substr(close + 1);
    const std::vector<std::string> args = split_words(rest);
    const std::string arg = args.empty() ? std::string() : upper(args[0]);

    if (information_) {
      if (key == "END INFORMATION") information_ = false;
      return true;
    }
    if (key == "VERSION") {
      const std::optional<double> version = args.empty() ? std::nullopt : to_number(args[0]);
      if (!version || *version < 2.0 || *version >= 3.0) return fail_keyword(name, "not supported");
      version2_ = true;
      return true;
    }
    if (key == "NUMBER OF PORTS") {
      const std::optional<int> count = args.empty() ? std::nullopt : to_count(args[0]);
      const int most = read_.indef ? kMaxIndefPorts : kMaxDevicePorts;
      if (!count || *count > most) return fail_keyword(name, "invalid");
      if (prepared_) return fail_keyword(name, "after the data");
      ports_ = *count;
      ports_keyword_ = true;
      return true;
    }
    if (key == "TWO-PORT DATA ORDER") {
      if (arg == "12_21") {
        order_12_21_ = true;
      } else if (arg == "21_12") {
        order_12_21_ = false;
      } else {
        return fail_keyword(name, "invalid");
      }
      return true;
    }
    if (key == "NUMBER OF FREQUENCIES") {
      const std::optional<int> count = args.empty() ? std::nullopt : to_count(args[0]);
      if (!count) return fail_keyword(name, "invalid");
      declared_frequencies_ = *count;
      return true;
    }
    if (key == "NUMBER OF NOISE FREQUENCIES") {
      const std::optional<int> count = args.empty() ? std::nullopt : to_count(args[0]);
      if (!count) return fail_keyword(name, "invalid");
      declared_noise_frequencies_ = *count;
      return true;
    }
    if (key == "REFERENCE") {
      if (!known_ports()) return read_.fail_in_file("[Number of Ports]", "missing");
      reference_.clear();
      reference_pending_ = true;
      return collect_reference(rest);
    }
    if (key == "MATRIX FORMAT") {
      if (arg == "FULL") {
        matrix_format_ = MatrixFormat::full;
      } else if (arg == "LOWER") {
        matrix_format_ = MatrixFormat::lower;
      } else if (arg == "UPPER") {
        matrix_format_ = MatrixFormat::upper;
      } else {
        return fail_keyword(name, "invalid");
      }
      return true;
    }
    if (key == "NETWORK DATA") {
      network_data_ = true;
      return true;
    }
    if (key == "NOISE DATA" && prepared_ && ports_ == 2 && numbers_.empty()) {
      noise_ = true;
      return true;
    }
    if (key == "NOISE DATA" || key == "END") {
      done_ = true;
      return true;
    }
    if (key == "BEGIN INFORMATION") {
      information_ = true;
      return true;
    }
    // Mixed-mode data and anything else unknown would change what the
    // numbers mean.
    return fail_keyword(name, "not supported");
  }

  bool known_ports() const { return version2_ ? ports_keyword_ : ports_ > 0; }

  bool collect_reference(const std::string& text) {
    for (const std::string& word : split_words(text)) {
      const std::optional<double> value = to_number(word);
      if (!value) return read_.fail_in_file("[Reference]", "invalid");
      if (!(*value > 0)) return read_.fail_in_file("[Reference]", "must be above 0");
      if (static_cast<int>(reference_.size()) >= ports_) {
        return read_.fail_in_file("[Reference]", "too many values");
      }
      reference_.push_back(*value);
    }
    if (static_cast<int>(reference_.size()) == ports_) reference_pending_ = false;
    return true;
  }

  bool end_reference() {
    reference_pending_ = false;
    if (reference_.size() == 1) return true;  // one value for every port
    return read_.fail_in_file("[Reference]", "needs a value a port");
  }

  // Once the first data line comes: the ports, the part's size and lists,
  // the references and the unit are settled.
  bool prepare() {
    prepared_ = true;
    if (version2_ && !ports_keyword_) return read_.fail_in_file("[Number of Ports]", "missing");
    if (ports_ <= 0) return read_.fail_in_file("[Number of Ports]", "missing");
    if (read_.indef && ports_ > kMaxIndefPorts) return read_.fail_in_file("Too many ports", "");
    read_.ports = ports_;
    read_.terminals = read_.indef ? ports_ + 1 : ports_;
    read_.part.terminal_count = static_cast<std::int16_t>(read_.terminals);
    set_device_drawing_size(read_);
    read_.start_lists();

    const std::vector<double>& given = reference_.empty() ? option_reference_ : reference_;
    if (given.size() != 1 && static_cast<int>(given.size()) != ports_) {
      return read_.fail_in_file("R values do not", "match the ports");
    }
    const double zd = read_.context.board.zd;
    bool all_equal = true;
    for (int i = 0; i < ports_; ++i) {
      ports_reference_[static_cast<std::size_t>(i)] =
          given.size() == 1 ? given[0] : given[static_cast<std::size_t>(i)];
      if (ports_reference_[static_cast<std::size_t>(i)] != ports_reference_[0]) all_equal = false;
      if (ports_reference_[static_cast<std::size_t>(i)] != zd) renormalise_ = true;
    }
    if (parameter_ != 'S') renormalise_ = false;  // converted against zd directly
    if (renormalise_) {
      reader_.reference_note =
          (all_equal ? "R " + format_short(ports_reference_[0]) : std::string("R")) + ">" +
          format_short(zd);
    }

    if (unit_prefix_ == ' ') {
      // Hz: the numbers are scaled into the board's unit.
      const char prefix = read_.context.board.frequency_prefix;
      frequency_scale_ = 1 / prefix_multiplier(prefix);
      reader_.device_unit = prefix_unit_text(prefix);
      reader_.frequencies_scaled = true;
      reader_.device_unit_found = false;
    } else {
      reader_.device_unit = prefix_unit_text(unit_prefix_);
      reader_.device_unit_found = true;
      frequency_scale_ = settle_frequency_unit(read_);
    }
    build_order();
    return true;
  }

  static std::string format_short(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }

  void build_order() {
    order_.clear();
    const int n = ports_;
    if (matrix_format_ == MatrixFormat::full && n == 2 && !order_12_21_) {
      order_ = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      return;
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        if (matrix_format_ == MatrixFormat::lower && j > i) continue;
        if (matrix_format_ == MatrixFormat::upper && j < i) continue;
        order_.push_back({i, j});
      }
    }
  }

  std::size_t record_size() const { return 1 + 2 * order_.size(); }

  bool data_line(const std::string& text) {
    if (version2_ && !network_data_) return read_.fail_in_file("Data before", "[Network Data]");
    if (!prepared_ && !prepare()) return false;
    ++reader_.data_line_count;
    const std::vector<std::string> words = split_words(text);
    if (noise_) return noise_words(words, 0);
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (numbers_.size() == record_size()) {
        // The frequency's numbers are complete: what follows may be a note.
        if (is_value_char(words[k][0])) return read_.fail_line("Extra number(s)");
        break;
      }
      reader_.item_count = static_cast<int>(numbers_.size()) + 1;
      const std::optional<double> value = to_number(words[k]);
      if (!value) {
        return read_.fail_item("Invalid number ");
      }
      if (numbers_.empty()) {
        // A new frequency. In a two-port file of version 1 the noise
        // parameters begin where the frequency stops rising.
        const double f = *value * frequency_scale_;
        if (!read_.frequencies->values.empty() && !(f > read_.previous_frequency) && ports_ == 2 &&
            !version2_) {
          noise_ = true;
          return noise_words(words, k);
        }
        numbers_.push_back(f);
        if (!read_.append_frequency(f)) return false;
        continue;
      }
      numbers_.push_back(*value);
      if (numbers_.size() == record_size() && !store_record()) return false;
    }
    if (numbers_.size() == record_size()) numbers_.clear();
    return true;
  }

  // The noise rows: f, Fmin in dB, |Gopt|, angle of Gopt in degrees (always
  // magnitude and angle, whatever the format) and Rn, normalised to the
  // reference in version 1 and in ohms in version 2. Five numbers a row,
  // one row a line at most, as the S data.
  static constexpr std::size_t kNoiseRow = 5;

  bool noise_words(const std::vector<std::string>& words, std::size_t from) {
    for (std::size_t k = from; k < words.size(); ++k) {
      if (noise_numbers_.size() == kNoiseRow) {
        if (is_value_char(words[k][0])) return read_.fail_line("Extra number(s)");
        break;
      }
      reader_.item_count = static_cast<int>(noise_numbers_.size()) + 1;
      const std::optional<double> value = to_number(words[k]);
      if (!value || !std::isfinite(*value)) return read_.fail_item("Invalid number ");
      noise_numbers_.push_back(*value);
      if (noise_numbers_.size() == kNoiseRow && !store_noise_row()) return false;
    }
    if (noise_numbers_.size() == kNoiseRow) noise_numbers_.clear();
    return true;
  }

  bool store_noise_row() {
    const std::vector<double>& v = noise_numbers_;
    const double f = v[0] * frequency_scale_;
    const double previous = read_.noise.empty() ? -1e-12 : read_.noise.back().frequency;
    const auto fail_at = [this](int item) {
      reader_.item_count = item;
      return read_.fail_item("Invalid number ");
    };
    if (!(f > previous)) return fail_at(1);
    if (v[2] < 0) return fail_at(3);
    if (v[4] < 0) return fail_at(5);
    // Gopt and Rn are against port 1's reference; the S data are kept
    // against zd, so these are moved there too.
    const double r = ports_reference_[0];
    const double zd = read_.context.board.zd;
    Cx gamma = std::polar(v[2], v[3] * kDegree);
    if (r != zd) {
      const double rho = (zd - r) / (zd + r);
      gamma = (gamma - rho) / (1.0 - rho * gamma);
    }
    const double rn_ohms = version2_ ? v[4] : v[4] * r;
    read_.noise.push_back({f, v[1], gamma, rn_ohms / zd});
    return true;
  }

  DeviceValue pair_value(double a, double b) const {
    switch (format_) {
      case Format::ri: return {a, b};
      case Format::db: {
        const double m = std::pow(10.0, a / 20);
        return {m * std::cos(b * kDegree), m * std::sin(b * kDegree)};
      }
      case Format::ma: break;
    }
    return {a * std::cos(b * kDegree), a * std::sin(b * kDegree)};
  }

  bool store_record() {
    WorkMatrix& work = read_.devices.state.work;
    work = WorkMatrix{};
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const double a = numbers_[1 + 2 * k];
      const double b = numbers_[2 + 2 * k];
      if (format_ == Format::ma && a < 0) {
        reader_.item_count = static_cast<int>(2 + 2 * k);
        return read_.fail_item("Invalid number ");
      }
      const auto [i, j] = order_[k];
      work[i][j] = pair_value(a, b);
      if (matrix_format_ != MatrixFormat::full) work[j][i] = work[i][j];
    }
    const int n = ports_;
    const double zd = read_.context.board.zd;
    if (parameter_ == 'Z' || parameter_ == 'Y') {
      // Version 1 files hold Z and Y normalised to the reference; version 2
      // files in ohms and siemens. Both become z = Z / zd or y = Y zd.
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          double scale = 1;
          if (!version2_) {
            const double r = std::sqrt(ports_reference_[static_cast<std::size_t>(i)] *
                                       ports_reference_[static_cast<std::size_t>(j)]);
            scale = parameter_ == 'Z' ? r : 1 / r;
          }
          work[i][j] *= parameter_ == 'Z' ? scale / zd : scale * zd;
        }
      }
      // S = (z - I)(z + I)^-1 = -(I - z)(I + z)^-1; S = (I - y)(I + y)^-1.
      s_to_y(work, n);
      if (parameter_ == 'Z') {
        for (int i = 0; i < n; ++i) {
          for (int j = 0; j < n; ++j) work[i][j] = -work[i][j];
        }
      }
    } else if (renormalise_) {
      renormalise(work, n, ports_reference_, zd);
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) work[i][j] *= kUnitFactor;
    }
    return read_.append_matrix();
  }

  DeviceRead& read_;
  DeviceReaderState& reader_;
  int ports_;
  bool ports_keyword_ = false;
  bool option_seen_ = false;
  char unit_prefix_ = 'G';
  char parameter_ = 'S';
  Format format_ = Format::ma;
  std::vector<double> option_reference_{50};
  std::vector<double> reference_;
  bool reference_pending_ = false;
  std::array<double, kMaxDeviceTerminals> ports_reference_{};
  bool renormalise_ = false;
  bool version2_ = false;
  bool network_data_ = false;
  bool information_ = false;
  bool order_12_21_ = false;
  int declared_frequencies_ = 0;
  MatrixFormat matrix_format_ = MatrixFormat::full;
  bool prepared_ = false;
  bool done_ = false;
  bool noise_ = false;  // in the noise rows of a two-port
  int declared_noise_frequencies_ = 0;
  std::vector<double> noise_numbers_;
  double frequency_scale_ = 1;
  std::vector<std::pair<int, int>> order_;
  std::vector<double> numbers_;
};

}  // namespace

bool read_touchstone(DeviceRead& read, int ports) {
  TouchstoneFile file(read, ports);
  return file.read();
}

}  // namespace mivo
