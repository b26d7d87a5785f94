// SPDX-License-Identifier: GPL-3.0-or-later
#include "artwork/kicad_board.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <utility>

#include "artwork/gerber_artwork.h"
#include "parts/part_record.h"

namespace mivo {

namespace {

using Polygon = std::vector<std::pair<double, double>>;

bool has_copper(const PartRecord& part) {
  return part.type_letter == 't' || part.type_letter == 'q' || part.type_letter == 'c';
}

std::string mm(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string out = text;
  // KiCad writes the shortest form; trailing zeros are only noise.
  out.erase(out.find_last_not_of('0') + 1);
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') out += '\\';
    out += (u >= 32 && u < 127) ? c : '_';
  }
  return out + "\"";
}

// The nodes of the layout joined by copper into nets.
struct Nets {
  std::map<const Net*, int> index;  // node -> its position in layout order
  std::vector<int> parent;
  std::vector<int> code;  // per node: its net's code
  std::vector<std::string> names;

  int find(int i) {
    while (parent[static_cast<std::size_t>(i)] != i) i = parent[static_cast<std::size_t>(i)];
    return i;
  }
  void join(int a, int b) { parent[static_cast<std::size_t>(find(a))] = find(b); }
  int of(const Net* node) const {
    const auto it = index.find(node);
    return it == index.end() ? 0 : code[static_cast<std::size_t>(it->second)];
  }
};

Nets build_nets(const LayoutState& layout) {
  Nets nets;
  std::vector<const Net*> nodes;
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (!net->is_node) continue;
    nets.index[net] = static_cast<int>(nodes.size());
    nodes.push_back(net);
  }
  nets.parent.resize(nodes.size());
  std::iota(nets.parent.begin(), nets.parent.end(), 0);
  // A strip joins its terminals: a line's all of them, each strip of a
  // coupled line the ones on its own axis (the nearer of the two).
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (net->is_node || net->part == nullptr || !has_copper(*net->part) ||
        net->first_con == nullptr) {
      continue;
    }
    const std::uint8_t d = net->first_con->direction;
    const bool along_x = d == kRight || d == kLeft;
    const auto offset = [along_x](double x, double y) { return along_x ? y : x; };
    const double axis_1 = offset(net->x, net->y);
    const double axis_2 =
        net->second_line != nullptr ? offset(net->second_line->x2, net->second_line->y2) : axis_1;
    std::array<int, 2> first = {-1, -1};
    for (const Con* con = net->first_con; con != nullptr; con = con->next) {
      if (con->mate == nullptr || con->mate->owner == nullptr) continue;
      const auto it = nets.index.find(con->mate->owner);
      if (it == nets.index.end()) continue;
      const double o = offset(con->mate->owner->x, con->mate->owner->y);
      const std::size_t strip = std::abs(o - axis_2) < std::abs(o - axis_1) ? 1 : 0;
      if (first[strip] < 0) {
        first[strip] = it->second;
      } else {
        nets.join(it->second, first[strip]);
      }
    }
  }
  // Names and codes in the order the nets' first nodes come.
  std::map<int, int> code_of_root;
  std::map<int, std::string> name_of_root;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const int root = nets.find(static_cast<int>(i));
    std::string& name = name_of_root[root];
    if (nodes[i]->grounded) name = "GND";
    if (name == "GND") continue;
    for (const Con* con = nodes[i]->first_con; con != nullptr; con = con->next) {
      if (con->port_number < 1) continue;
      const std::string port = "PORT" + std::to_string(con->port_number);
      if (name.empty() || !name.starts_with("PORT") || port < name) name = port;
    }
    if (name.empty()) name = "N" + std::to_string(i + 1);
  }
  nets.code.resize(nodes.size());
  std::map<std::string, int> code_of_name;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::string& name = name_of_root[nets.find(static_cast<int>(i))];
    auto [it, added] = code_of_name.emplace(name, static_cast<int>(nets.names.size()) + 1);
    if (added) nets.names.push_back(name);
    nets.code[i] = it->second;
  }
  return nets;
}

// Boxes that only touch get a micrometre of overlap, so that KiCad sees the
// copper of a net as one piece; far below any etching.
constexpr double kOverlap = 0.001;

// The box less every mitre's triangle that reaches into it: the far side of
// the triangle's cut is kept.
Polygon cut_box(const BoxMm& b, const std::vector<MitreMm>& mitres) {
  Polygon p = {{b.x1 - kOverlap, b.y1 - kOverlap},
               {b.x2 + kOverlap, b.y1 - kOverlap},
               {b.x2 + kOverlap, b.y2 + kOverlap},
               {b.x1 - kOverlap, b.y2 + kOverlap}};
  for (const MitreMm& m : mitres) {
    const double tx1 = std::min(m.cx, m.cx + m.lx), tx2 = std::max(m.cx, m.cx + m.lx);
    const double ty1 = std::min(m.cy, m.cy + m.ly), ty2 = std::max(m.cy, m.cy + m.ly);
    if (tx2 <= b.x1 || tx1 >= b.x2 || ty2 <= b.y1 || ty1 >= b.y2) continue;
    const auto side = [&m](const std::pair<double, double>& q) {
      return (q.first - m.cx) / m.lx + (q.second - m.cy) / m.ly - 1;
    };
    Polygon kept;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const auto& a = p[i];
      const auto& c = p[(i + 1) % p.size()];
      const double fa = side(a), fc = side(c);
      if (fa >= 0) kept.push_back(a);
      if ((fa >= 0) != (fc >= 0)) {
        const double t = fa / (fa - fc);
        kept.emplace_back(a.first + t * (c.first - a.first), a.second + t * (c.second - a.second));
      }
    }
    p = kept;
  }
  return p;
}

std::string points(const Polygon& p) {
  std::string out = "(pts";
  for (const auto& [x, y] : p) out += " (xy " + mm(x) + " " + mm(y) + ")";
  return out + ")";
}

std::string zone(int code, const std::string& net, const char* layer, const Polygon& p) {
  std::string out = "  (zone (net " + std::to_string(code) + ") (net_name " + quoted(net) +
                    ") (layer " + quoted(layer) + ") (hatch edge 0.508)\n";
  out += "    (connect_pads yes (clearance 0))\n";
  out += "    (min_thickness 0.01)\n";
  out += "    (fill yes (thermal_gap 0.5) (thermal_bridge_width 0.5))\n";
  out += "    (polygon " + points(p) + ")\n";
  out += "    (filled_polygon (layer " + quoted(layer) + ") " + points(p) + ")\n";
  out += "  )\n";
  return out;
}

// The part's line after its letter, for the footprint's value.
std::string value_of(const PartRecord& part) {
  std::string v = part.text.size() > 2 ? part.text.substr(2) : "";
  v.erase(0, v.find_first_not_of(' '));
  v.erase(v.find_last_not_of(' ') + 1);
  return v.empty() ? std::string(1, part.type_letter) : v;
}

// The node whose net a shape's copper belongs to: a node's own, or for a
// strip the node it starts from.
const Net* shape_node(const ArtworkShape& shape) {
  if (shape.source != ShapeSource::part) return shape.item;
  const Net* node = nullptr;
  double nearest = 0;
  for (const Con* con = shape.item->first_con; con != nullptr; con = con->next) {
    if (con->mate == nullptr || con->mate->owner == nullptr) continue;
    const Net* end = con->mate->owner;
    const double d = std::hypot(end->x - shape.x, end->y - shape.y);
    if (node == nullptr || d < nearest) node = end, nearest = d;
  }
  return node;
}

BoxMm clipped(BoxMm box, double s) {
  box.x1 = std::clamp(box.x1, 0.0, s);
  box.x2 = std::clamp(box.x2, 0.0, s);
  box.y1 = std::clamp(box.y1, 0.0, s);
  box.y2 = std::clamp(box.y2, 0.0, s);
  return box;
}

struct NetBox {
  int code = 0;
  BoxMm box;
};

// The top copper by net: strips, feeds and corners as the zones' boxes (a
// mitre only takes copper away), the parts' pads and the vias' pads as squares.
std::vector<NetBox> top_copper(const std::vector<ArtworkShape>& shapes, const Mounting& mount,
                               const Nets& nets, int gnd, double s) {
  std::vector<NetBox> out;
  for (const ArtworkShape& shape : shapes) {
    if (shape.kind == ShapeKind::mitre) continue;
    const int code = nets.of(shape_node(shape));
    const BoxMm box = clipped(shape_box(shape), s);
    if (code != 0 && box.x2 > box.x1 && box.y2 > box.y1) {
      out.push_back(
          {code, {box.x1 - kOverlap, box.y1 - kOverlap, box.x2 + kOverlap, box.y2 + kOverlap}});
    }
  }
  for (const PadMm& pad : mount.pads) out.push_back({nets.of(pad.node), pad.box});
  for (const ViaMm& v : mount.vias) {
    const double r = v.pad / 2;
    out.push_back({gnd, {v.x - r, v.y - r, v.x + r, v.y + r}});
  }
  return out;
}

double box_gap(const BoxMm& a, const BoxMm& b) {
  const double dx = std::max({0.0, a.x1 - b.x2, b.x1 - a.x2});
  const double dy = std::max({0.0, a.y1 - b.y2, b.y1 - a.y2});
  return std::hypot(dx, dy);
}

double point_gap(const BoxMm& a, double x, double y) {
  const double dx = std::max({0.0, a.x1 - x, x - a.x2});
  const double dy = std::max({0.0, a.y1 - y, y - a.y2});
  return std::hypot(dx, dy);
}

// A minimum rule is met by what it is measured on: rounded down to the
// micrometre KiCad's files count in.
double floor_um(double mm) { return std::floor(mm * 1000 + 1e-6) / 1000; }

// The code of the GND net, which the ground plane has whether or not a node
// is grounded; appended to the names when missing.
int gnd_code(Nets& nets) {
  for (std::size_t i = 0; i < nets.names.size(); ++i) {
    if (nets.names[i] == "GND") return static_cast<int>(i) + 1;
  }
  nets.names.push_back("GND");
  return static_cast<int>(nets.names.size());
}

}  // namespace

KicadRules kicad_rules(const LayoutState& layout, const Board& board, Footprint footprint) {
  Nets nets = build_nets(layout);
  const int gnd = gnd_code(nets);
  const Mounting mount = mounting(layout, board, footprint);
  const std::vector<ArtworkShape> shapes = artwork_shapes(layout, board);
  const std::vector<NetBox> copper = top_copper(shapes, mount, nets, gnd, board.s);
  KicadRules rules;
  double gap = rules.clearance;
  for (std::size_t i = 0; i < copper.size(); ++i) {
    for (std::size_t k = i + 1; k < copper.size(); ++k) {
      if (copper[i].code != copper[k].code) {
        gap = std::min(gap, box_gap(copper[i].box, copper[k].box));
      }
    }
  }
  rules.clearance = std::max(floor_um(gap), kKicadLeastClearance);
  for (const ArtworkShape& shape : shapes) {
    if (shape.kind == ShapeKind::line && shape.width > 0) {
      rules.track_width = std::min(rules.track_width, floor_um(shape.width));
    }
  }
  for (std::size_t i = 0; i < mount.vias.size(); ++i) {
    const ViaMm& v = mount.vias[i];
    for (const NetBox& b : copper) {
      if (b.code == gnd) continue;
      rules.hole_clearance =
          std::min(rules.hole_clearance, floor_um(point_gap(b.box, v.x, v.y) - v.drill / 2));
    }
    for (std::size_t k = i + 1; k < mount.vias.size(); ++k) {
      const ViaMm& w = mount.vias[k];
      const double apart = std::hypot(v.x - w.x, v.y - w.y) - (v.drill + w.drill) / 2;
      rules.hole_to_hole = std::min(rules.hole_to_hole, floor_um(apart));
    }
  }
  rules.hole_clearance = std::max(rules.hole_clearance, 0.0);
  rules.hole_to_hole = std::max(rules.hole_to_hole, 0.0);
  rules.via_diameter = floor_um(board.via_pad);
  rules.via_drill = floor_um(board.via_drill);
  rules.via_annular_width = floor_um((board.via_pad - board.via_drill) / 2);
  rules.route_width = board.port_line_width;
  return rules;
}

std::string kicad_project_text(const KicadRules& rules, const Board& board,
                               std::string_view file_name) {
  const auto entry = [](const char* key, double value) {
    return std::string("\"") + key + "\": " + mm(value);
  };
  std::string name = "\"";
  for (const char c : file_name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') name += '\\';
    name += (u >= 32 && u < 127) ? c : '_';
  }
  name += "\"";
  std::string out = "{\n";
  out += "  \"board\": {\n";
  out += "    \"design_settings\": {\n";
  out += "      \"rules\": {\n";
  out += "        " + entry("min_clearance", rules.clearance) + ",\n";
  out += "        " + entry("min_track_width", rules.track_width) + ",\n";
  out += "        " + entry("min_hole_clearance", rules.hole_clearance) + ",\n";
  out += "        " + entry("min_hole_to_hole", rules.hole_to_hole) + ",\n";
  out += "        " + entry("min_via_diameter", rules.via_diameter) + ",\n";
  out += "        " + entry("min_through_hole_diameter", rules.via_drill) + ",\n";
  out += "        " + entry("min_via_annular_width", rules.via_annular_width) + "\n";
  out += "      },\n";
  out += "      \"track_widths\": [0.0, " + mm(rules.route_width) + "],\n";
  out += "      \"via_dimensions\": [{\"diameter\": 0.0, \"drill\": 0.0}, {" +
         entry("diameter", board.via_pad) + ", " + entry("drill", board.via_drill) + "}]\n";
  out += "    }\n";
  out += "  },\n";
  out += "  \"meta\": {\"filename\": " + name + ", \"version\": 1},\n";
  out += "  \"net_settings\": {\n";
  out += "    \"classes\": [{\"name\": \"Default\", " + entry("clearance", rules.clearance) + ", " +
         entry("track_width", rules.route_width) + ", " + entry("via_diameter", board.via_pad) +
         ", " + entry("via_drill", board.via_drill) + "}],\n";
  out += "    \"meta\": {\"version\": 2}\n";
  out += "  }\n";
  out += "}\n";
  return out;
}

std::vector<std::string> kicad_net_names(const LayoutState& layout) {
  return build_nets(layout).names;
}

std::string kicad_board_text(const LayoutState& layout, const Board& board, Footprint footprint,
                             std::string_view name) {
  Nets nets = build_nets(layout);
  const Mounting mount = mounting(layout, board, footprint);
  const std::vector<ArtworkShape> shapes = artwork_shapes(layout, board);
  const double s = board.s;
  std::string out = "(kicad_pcb (version 20211014) (generator mivo)\n";
  out += "  (general (thickness " + mm(board.h + 2 * board.mt) + "))\n";
  out += "  (paper \"A4\")\n";
  out += "  (title_block (title " + quoted(name) + "))\n";
  out +=
      "  (layers\n"
      "    (0 \"F.Cu\" signal)\n"
      "    (31 \"B.Cu\" signal)\n"
      "    (34 \"B.Paste\" user)\n"
      "    (35 \"F.Paste\" user)\n"
      "    (36 \"B.SilkS\" user \"B.Silkscreen\")\n"
      "    (37 \"F.SilkS\" user \"F.Silkscreen\")\n"
      "    (38 \"B.Mask\" user)\n"
      "    (39 \"F.Mask\" user)\n"
      "    (44 \"Edge.Cuts\" user)\n"
      "    (46 \"B.CrtYd\" user \"B.Courtyard\")\n"
      "    (47 \"F.CrtYd\" user \"F.Courtyard\")\n"
      "    (48 \"B.Fab\" user)\n"
      "    (49 \"F.Fab\" user)\n"
      "  )\n";
  out += "  (setup (pad_to_mask_clearance 0.05))\n";
  out += "  (net 0 \"\")\n";
  // Grounded nodes may be absent; the plane is GND all the same.
  const int gnd = gnd_code(nets);
  for (std::size_t i = 0; i < nets.names.size(); ++i) {
    out += "  (net " + std::to_string(i + 1) + " " + quoted(nets.names[i]) + ")\n";
  }
  // One footprint per part without copper, its pads at the terminals.
  const FootprintSize size = footprint_size(footprint);
  for (std::size_t i = 0; i < mount.pads.size();) {
    std::size_t end = i;
    while (end < mount.pads.size() && mount.pads[end].part == mount.pads[i].part) ++end;
    const PartRecord& part = *mount.pads[i].part->part;
    double fx = 0, fy = 0;
    for (std::size_t k = i; k < end; ++k) {
      fx += (mount.pads[k].box.x1 + mount.pads[k].box.x2) / 2 / static_cast<double>(end - i);
      fy += (mount.pads[k].box.y1 + mount.pads[k].box.y2) / 2 / static_cast<double>(end - i);
    }
    const std::string reference(1, static_cast<char>(std::toupper(static_cast<unsigned char>(
                                       part.text.empty() ? '?' : part.text[0]))));
    out += "  (footprint " + quoted(std::string("Mivo:") + part.type_letter + "_" + size.name) +
           " (layer \"F.Cu\") (at " + mm(fx) + " " + mm(fy) + ")\n";
    out += "    (attr smd)\n";
    // The reference stands where the silkscreen's letter does, beside the part.
    double rx = 0, ry = -2;
    for (const PartMark& mark : mount.marks) {
      if (mark.part == mount.pads[i].part) rx = mark.x - fx, ry = mark.y - fy;
    }
    out += "    (fp_text reference " + quoted(reference) + " (at " + mm(rx) + " " + mm(ry) +
           ") (layer \"F.SilkS\")\n"
           "      (effects (font (size 1 1) (thickness 0.15))))\n";
    out += "    (fp_text value " + quoted(value_of(part)) +
           " (at 0 2) (layer \"F.Fab\")\n"
           "      (effects (font (size 1 1) (thickness 0.15))))\n";
    for (std::size_t k = i; k < end; ++k) {
      const PadMm& pad = mount.pads[k];
      const int code = nets.of(pad.node);
      out += "    (pad " + quoted(std::to_string(pad.terminal)) + " smd rect (at " +
             mm((pad.box.x1 + pad.box.x2) / 2 - fx) + " " + mm((pad.box.y1 + pad.box.y2) / 2 - fy) +
             ") (size " + mm(pad.box.x2 - pad.box.x1) + " " + mm(pad.box.y2 - pad.box.y1) +
             ") (layers \"F.Cu\" \"F.Paste\" \"F.Mask\") (net " + std::to_string(code) + " " +
             quoted(nets.names[static_cast<std::size_t>(code - 1)]) + "))\n";
    }
    out += "  )\n";
    i = end;
  }
  // Each joined port's connector: the feed's end on top, its ground on the
  // bottom, where an edge-launch connector is soldered.
  for (const BoardPort& port : layout.store.ports) {
    if (port.number < 1 || !port.joined) continue;
    const Net* node = nullptr;
    for (const Net* net = layout.store.first_net; net != nullptr && node == nullptr;
         net = net->next) {
      for (const Con* con = net->first_con; net->is_node && con != nullptr; con = con->next) {
        if (con->port_number == port.number) node = net;
      }
    }
    const int code = nets.of(node);
    if (code == 0) continue;
    const double half = board.port_line_width / 2;
    // The land stops short of the edge by KiCad's copper-to-edge clearance.
    constexpr double kEdgeInset = 0.1;
    const double land = kFeedEndMm - kEdgeInset;
    const double x1 = port.x < s / 2 ? kEdgeInset : s - kFeedEndMm;
    const double y1 = std::max(port.y - half, 0.0), y2 = std::min(port.y + half, s);
    if (!(y2 > y1)) continue;
    const double cx = x1 + land / 2, cy = (y1 + y2) / 2;
    const std::string pad_size = "(size " + mm(land) + " " + mm(y2 - y1) + ")";
    out += "  (footprint \"Mivo:EdgeLaunch\" (layer \"F.Cu\") (at " + mm(cx) + " " + mm(cy) + ")\n";
    out += "    (attr smd)\n";
    out += "    (fp_text reference " + quoted("J" + std::to_string(port.number)) +
           " (at 0 -3) (layer \"F.SilkS\")\n      (effects (font (size 1 1) (thickness 0.15))))\n";
    out += "    (fp_text value " + quoted("port " + std::to_string(port.number)) +
           " (at 0 3) (layer \"F.Fab\")\n      (effects (font (size 1 1) (thickness 0.15))))\n";
    out += "    (pad \"1\" smd rect (at 0 0) " + pad_size + " (layers \"F.Cu\" \"F.Mask\") (net " +
           std::to_string(code) + " " + quoted(nets.names[static_cast<std::size_t>(code - 1)]) +
           "))\n";
    out += "    (pad \"2\" smd rect (at 0 0) " + pad_size + " (layers \"B.Cu\" \"B.Mask\") (net " +
           std::to_string(gnd) + " \"GND\"))\n";
    out += "  )\n";
  }
  // The outline.
  const Polygon corners = {{0, 0}, {s, 0}, {s, s}, {0, s}};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto& a = corners[i];
    const auto& b = corners[(i + 1) % corners.size()];
    out += "  (gr_line (start " + mm(a.first) + " " + mm(a.second) + ") (end " + mm(b.first) + " " +
           mm(b.second) + ") (layer \"Edge.Cuts\") (width 0.1))\n";
  }
  // Vias, then the copper as zones.
  for (const ViaMm& v : mount.vias) {
    out += "  (via (at " + mm(v.x) + " " + mm(v.y) + ") (size " + mm(v.pad) + ") (drill " +
           mm(v.drill) + ") (layers \"F.Cu\" \"B.Cu\") (net " + std::to_string(gnd) + "))\n";
  }
  std::vector<MitreMm> mitres;
  for (const ArtworkShape& shape : shapes) {
    if (shape.kind != ShapeKind::mitre) continue;
    const MitreMm m = shape_mitre(shape, board.m);
    if (m.lx != 0 && m.ly != 0) mitres.push_back(m);
  }
  for (const ArtworkShape& shape : shapes) {
    if (shape.kind == ShapeKind::mitre) continue;
    const int code = nets.of(shape_node(shape));
    if (code == 0) continue;
    const BoxMm box = clipped(shape_box(shape), s);
    if (!(box.x2 > box.x1 && box.y2 > box.y1)) continue;
    const Polygon p = cut_box(box, mitres);
    if (p.size() < 3) continue;
    out += zone(code, nets.names[static_cast<std::size_t>(code - 1)], "F.Cu", p);
  }
  out += zone(gnd, "GND", "B.Cu", corners);
  out += ")\n";
  return out;
}

}  // namespace mivo
