// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/network_reduction.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "analysis/join_arithmetic.h"
#include "analysis/stores.h"
#include "messages/exit_codes.h"
#include "parts/parts_list.h"

namespace mivo {

void network_fatal(const AnalysisState& analysis, int code) {
  if (analysis.fatal != nullptr) analysis.fatal(analysis.fatal_context, code);
  std::_Exit(code);
}

namespace {

const Complex kZero{0, 0};

const Complex& value_of(const MatrixCell* cell) {
  return cell != nullptr && cell->value != nullptr ? *cell->value : kZero;
}

// Unlinks a net from the net list (its records stay in the store).
void unlink_net(const AnalysisState& analysis, LayoutStore& store, Net& net) {
  Net* previous = nullptr;
  Net* n = store.first_net;
  while (n != nullptr && n != &net) {
    previous = n;
    n = n->next;
  }
  if (n == nullptr) network_fatal(analysis, kExitDisposeNet);
  if (previous == nullptr) {
    store.first_net = net.next;
  } else {
    previous->next = net.next;
  }
  if (store.last_net == &net) store.last_net = previous;
  net.next = nullptr;
}

// Unlinks a connection from its owner's list without changing the count.
void unlink_con(const AnalysisState& analysis, Net& net, Con& con) {
  get_c_and_remove(analysis, get_kL_from_con(analysis, net, con), net);
}

bool is_port_con(const Con& c) { return c.port_number > 0; }

bool maintained(const AnalysisState& analysis, const Con& c) {
  return c.port_number == 0 || analysis.needs.driven[static_cast<std::size_t>(c.port_number)];
}

bool port_unused(const AnalysisState& analysis, const Con& c) {
  const auto p = static_cast<std::size_t>(c.port_number);
  return is_port_con(c) && !analysis.needs.measured[p] && !analysis.needs.driven[p];
}

bool row_not_needed(const AnalysisState& analysis, const Con& r) {
  const auto p = static_cast<std::size_t>(r.port_number);
  return is_port_con(r) && analysis.needs.driven[p] && !analysis.needs.measured[p];
}

bool column_not_needed(const AnalysisState& analysis, const Con& q) {
  const auto p = static_cast<std::size_t>(q.port_number);
  return is_port_con(q) && analysis.needs.measured[p] && !analysis.needs.driven[p];
}

bool memory_checked(AnalysisState& analysis) {
  if (free_memory_ok(analysis)) return true;
  analysis.memory_error = true;
  return false;
}

// A bend or step carries its model's matrix in place of the junction's.
bool modelled(const AnalysisState& analysis, const Net& net) {
  for (const NodeModel& model : analysis.node_models) {
    if (model.node == &net) return true;
  }
  return false;
}

// A node of two connections, neither grounded nor joining two ports, is only
// a piece of wire: the part terminals on either side are connected directly,
// or the one terminal takes over the node's port.
void eliminate_nodes(AnalysisState& analysis, LayoutState& layout) {
  LayoutStore& store = layout.store;
  Net* net = store.first_net;
  while (net != nullptr && !analysis.memory_error) {
    Net* next = net->next;
    Con* c1 = net->first_con;
    Con* c2 = c1 != nullptr ? c1->next : nullptr;
    if (net->is_node && net->con_count == 2 && !net->grounded && net->port_count != 2 &&
        c2 != nullptr && !modelled(analysis, *net)) {
      if (net->port_count == 0 && c1->mate != nullptr && c2->mate != nullptr) {
        c1->mate->mate = c2->mate;
        c2->mate->mate = c1->mate;
        unlink_net(analysis, store, *net);
      } else if (net->port_count == 1) {
        Con* port = is_port_con(*c1) ? c1 : c2;
        Con* other = port == c1 ? c2 : c1;
        if (is_port_con(*port) && other->mate != nullptr) {
          Con* terminal = other->mate;
          terminal->port_number = port->port_number;
          terminal->mate = nullptr;
          terminal->owner->port_count = 1;
          unlink_net(analysis, store, *net);
        }
      }
    }
    memory_checked(analysis);
    net = next;
  }
}

// The column lists of one net and, for a node, its junction matrix.
void make_columns(AnalysisState& analysis, Net& net) {
  Arena& arena = analysis.point_store;
  const int n = net.con_count;
  if (n < 1 || net.first_con == nullptr) return;
  if (n == 1) {
    MatrixCell* cell = new_cell(arena, true, {net.grounded ? -kJunction : kJunction, 0});
    net.first_con->column = cell;
    return;
  }
  // A port that no plotted Sij uses stays terminated in zd: it leaves the
  // net, while a node keeps its full count in the junction formulas.
  for (Con* c = net.first_con; c != nullptr;) {
    Con* next = c->next;
    if (port_unused(analysis, *c)) {
      unlink_con(analysis, net, *c);
      --net.con_count;
    }
    c = next;
  }
  const double diagonal = net.grounded ? -kJunction : (2.0 / n - 1) * kJunction;
  const double across = net.grounded ? 0.0 : (2.0 / n) * kJunction;
  for (Con* q = net.first_con; q != nullptr; q = q->next) {
    MatrixCell* head = nullptr;
    MatrixCell** tail = &head;
    const bool skip_column = column_not_needed(analysis, *q);
    for (Con* r = net.first_con; r != nullptr; r = r->next) {
      // A part's values are filled at every point.
      const bool needed = !skip_column && !row_not_needed(analysis, *r);
      const double v = net.is_node ? (r == q ? diagonal : across) : 0.0;
      MatrixCell* cell = new_cell(arena, needed, {v, 0});
      *tail = cell;
      tail = &cell->next;
    }
    q->column = head;
  }
}

}  // namespace

MatrixCell* get_s_and_remove(const AnalysisState& analysis, int k, MatrixCell*& column) {
  MatrixCell** link = &column;
  for (int position = 1; position < k && *link != nullptr; ++position) link = &(*link)->next;
  if (k < 1 || *link == nullptr) network_fatal(analysis, kExitGetSAndRemove);
  MatrixCell* cell = *link;
  *link = cell->next;
  cell->next = nullptr;
  return cell;
}

Con* get_c_and_remove(const AnalysisState& analysis, int k, Net& net) {
  Con** link = &net.first_con;
  for (int position = 1; position < k && *link != nullptr; ++position) link = &(*link)->next;
  if (k < 1 || *link == nullptr) network_fatal(analysis, kExitGetCAndRemove);
  Con* con = *link;
  *link = con->next;
  con->next = nullptr;
  return con;
}

int get_kL_from_con(const AnalysisState& analysis, const Net& net, const Con& con) {
  int position = 1;
  for (const Con* c = net.first_con; c != nullptr; c = c->next, ++position) {
    if (c == &con) return position;
  }
  network_fatal(analysis, kExitGetKLFromCon);
}

bool prepare_network(AnalysisState& analysis, LayoutState& layout) {
  eliminate_nodes(analysis, layout);
  if (analysis.memory_error) return false;
  for (Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    make_columns(analysis, *net);
    if (!memory_checked(analysis)) return false;
  }
  return true;
}

bool build_part_matrices(PartsContext& parts, const MatrixPoint& point) {
  const bool saved_mode = parts.list.parse_mode;
  parts.list.parse_mode = false;
  parts.point = &point;
  const bool ok = (point.parts_in_use != nullptr ? build_matrices_of(parts, *point.parts_in_use)
                                                 : parse_parts_list(parts)) &&
                  !parts.errors.parse_error;
  parts.point = nullptr;
  parts.list.parse_mode = saved_mode;
  return ok;
}

bool fill_parts(AnalysisState& analysis, LayoutState& layout, PartsContext& parts,
                const MatrixPoint& point) {
  (void)analysis;
  if (!build_part_matrices(parts, point)) return false;
  for (Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (net->is_node || net->part == nullptr || net->part->s_matrix == nullptr) continue;
    const PartMatrix& s = *net->part->s_matrix;
    for (Con* q = net->first_con; q != nullptr; q = q->next) {
      MatrixCell* cell = q->column;
      for (Con* r = net->first_con; r != nullptr && cell != nullptr; r = r->next) {
        // A terminal the matrix does not have (an instance drawn for another
        // terminal count) reads as 0.
        const bool inside =
            r->terminal >= 1 && r->terminal <= s.n && q->terminal >= 1 && q->terminal <= s.n;
        if (cell->value != nullptr) *cell->value = inside ? s.at(r->terminal, q->terminal) : kZero;
        cell = cell->next;
      }
    }
  }
  return true;
}

Con* choose_connection(AnalysisState& analysis, const LayoutState& layout) {
  Con* chosen = nullptr;
  int bound = 1000;
  for (Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    for (Con* c = net->first_con; c != nullptr; c = c->next) {
      if (c->port_number != 0 || c->mate == nullptr || c->mate->owner == nullptr) continue;
      const Net* mate_net = c->mate->owner;
      const int size =
          mate_net == net ? net->con_count - 2 : net->con_count + mate_net->con_count - 2;
      // A size of 0 would close a network that has no ports left.
      if (size > 0 && size < bound) {
        chosen = c;
        bound = size;
      }
    }
  }
  if (!memory_checked(analysis)) return nullptr;
  return chosen;
}

void join_nets(AnalysisState& analysis, LayoutState& layout, Con& k) {
  Arena& arena = analysis.point_store;
  Con& l = *k.mate;
  Net& a_net = *k.owner;
  Net& b_net = *l.owner;
  const int a = get_kL_from_con(analysis, a_net, k);
  const int b = get_kL_from_con(analysis, b_net, l);
  const Complex s_kk = value_of(get_s_and_remove(analysis, a, k.column));
  const Complex s_ll = value_of(get_s_and_remove(analysis, b, l.column));
  const NetJoin join = net_join(s_kk, s_ll);  // needed once for the whole join
  const Complex& f = join.f;
  const Complex& s_ll_f = join.s_ll_f;
  const Complex& s_kk_f = join.s_kk_f;

  // Columns of A: the loop through B adds to A's own elements, and B's rows
  // are appended.
  for (Con* s = a_net.first_con; s != nullptr; s = s->next) {
    if (s == &k || !maintained(analysis, *s)) continue;
    const Complex s_ks = value_of(get_s_and_remove(analysis, a, s->column));
    Complex t;
    c_mul(t, s_ll_f, s_ks);
    Complex v;
    c_mul(v, f, s_ks);
    MatrixCell** tail = &s->column;
    const MatrixCell* rk = k.column;
    for (MatrixCell* r = s->column; r != nullptr; r = r->next) {
      if (r->value != nullptr && rk != nullptr && rk->value != nullptr) {
        c_mul_add(*r->value, *rk->value, t);
      }
      if (rk != nullptr) rk = rk->next;
      tail = &r->next;
    }
    for (const MatrixCell* rl = l.column; rl != nullptr; rl = rl->next) {
      MatrixCell* cell = new_cell(arena, rl->value != nullptr);
      if (cell->value != nullptr) c_mul(*cell->value, *rl->value, v);
      *tail = cell;
      tail = &cell->next;
    }
  }

  get_c_and_remove(analysis, a, a_net);
  get_c_and_remove(analysis, b, b_net);
  Con** end = &a_net.first_con;
  while (*end != nullptr) end = &(*end)->next;
  *end = b_net.first_con;

  // Columns of B, now owned by A: the loop through A adds to B's elements,
  // and A's rows are put in front.
  for (Con* s = b_net.first_con; s != nullptr; s = s->next) {
    s->owner = &a_net;
    if (!maintained(analysis, *s)) continue;
    const Complex s_ls = value_of(get_s_and_remove(analysis, b, s->column));
    Complex w;
    c_mul(w, s_kk_f, s_ls);
    Complex u;
    c_mul(u, f, s_ls);
    const MatrixCell* rl = l.column;
    for (MatrixCell* r = s->column; r != nullptr; r = r->next) {
      if (r->value != nullptr && rl != nullptr && rl->value != nullptr) {
        c_mul_add(*r->value, *rl->value, w);
      }
      if (rl != nullptr) rl = rl->next;
    }
    MatrixCell* head = nullptr;
    MatrixCell** tail = &head;
    for (const MatrixCell* rk = k.column; rk != nullptr; rk = rk->next) {
      MatrixCell* cell = new_cell(arena, rk->value != nullptr);
      if (cell->value != nullptr) c_mul(*cell->value, *rk->value, u);
      *tail = cell;
      tail = &cell->next;
    }
    *tail = s->column;
    s->column = head;
  }

  b_net.first_con = nullptr;
  unlink_net(analysis, layout.store, b_net);
  a_net.con_count = static_cast<std::int16_t>(a_net.con_count + b_net.con_count - 2);
}

void join_within_net(AnalysisState& analysis, LayoutState& layout, Con& k) {
  (void)layout;
  Net& net = *k.owner;
  const int pk = get_kL_from_con(analysis, net, k);
  const int pm = get_kL_from_con(analysis, net, *k.mate);
  Con& x = pk > pm ? k : *k.mate;
  Con& y = pk > pm ? *k.mate : k;
  const int px = pk > pm ? pk : pm;
  const int py = pk > pm ? pm : pk;

  // Removing the later position first keeps the earlier one valid.
  const Complex s_xx = value_of(get_s_and_remove(analysis, px, x.column));
  const Complex s_yx = value_of(get_s_and_remove(analysis, py, x.column));
  const Complex s_xy = value_of(get_s_and_remove(analysis, px, y.column));
  const Complex s_yy = value_of(get_s_and_remove(analysis, py, y.column));
  get_c_and_remove(analysis, px, net);
  get_c_and_remove(analysis, py, net);

  const SelfJoin join = self_join(s_xx, s_yx, s_xy, s_yy);

  for (Con* h = net.first_con; h != nullptr; h = h->next) {
    if (!maintained(analysis, *h)) continue;
    const Complex s_xh = value_of(get_s_and_remove(analysis, px, h->column));
    const Complex s_yh = value_of(get_s_and_remove(analysis, py, h->column));
    Complex u;
    Complex v;
    self_join_weights(join, s_xh, s_yh, u, v);
    const MatrixCell* ry = y.column;
    const MatrixCell* rx = x.column;
    for (MatrixCell* r = h->column; r != nullptr; r = r->next) {
      if (r->value != nullptr) {
        Complex sum;
        c_mul(sum, value_of(ry), u);
        c_mul_add(sum, value_of(rx), v);
        *r->value = c_add(*r->value, sum);
      }
      if (ry != nullptr) ry = ry->next;
      if (rx != nullptr) rx = rx->next;
    }
  }
  net.con_count = static_cast<std::int16_t>(net.con_count - 2);
}

namespace {

void join_connection(AnalysisState& analysis, LayoutState& layout, Con& c) {
  if (c.mate->owner == c.owner) {
    join_within_net(analysis, layout, c);
  } else {
    join_nets(analysis, layout, c);
  }
}

// The choices choose_connection would make one after another, without the
// scan of every net before each: a candidate's key is its merged size and
// its place in list order (the net's place in the net list, then the
// connection's in its net), and a heap keeps the keys, a key made stale by
// a join being dropped when it comes up. The net list only loses nets and a
// join appends B's connections after A's, so the places are numbers that
// never need to be shifted.
class JoinChooser {
 public:
  explicit JoinChooser(const LayoutState& layout) {
    int rank = 0;
    for (Net* net = layout.store.first_net; net != nullptr; net = net->next) {
      NetPlace& place = nets_[net];
      place.rank = rank++;
      for (Con* c = net->first_con; c != nullptr; c = c->next) places_[c] = place.next_place++;
    }
    for (Net* net = layout.store.first_net; net != nullptr; net = net->next) offer_net(*net);
  }

  // The connection choose_connection would take now; null when none is left.
  Con* next() {
    while (!heap_.empty()) {
      std::pop_heap(heap_.begin(), heap_.end(), later);
      const Key key = heap_.back();
      heap_.pop_back();
      Key now;
      if (current_key(*key.con, now) && now == key) return key.con;
    }
    return nullptr;
  }

  // Before the join of k: k and its mate leave, B's connections get places
  // after A's.
  void before_join(const Con& k) {
    Net& a_net = *k.owner;
    Net& b_net = *k.mate->owner;
    if (&a_net != &b_net) {
      NetPlace& a = nets_[&a_net];
      for (Con* c = b_net.first_con; c != nullptr; c = c->next) places_[c] = a.next_place++;
    }
    places_.erase(&k);
    places_.erase(k.mate);
  }
  // After a join into net: every connection of it and every mate of one
  // has a new key.
  void after_join(Net& net) {
    offer_net(net);
    for (Con* c = net.first_con; c != nullptr; c = c->next) {
      if (c->mate != nullptr) offer(*c->mate);
    }
  }

 private:
  struct Key {
    int size = 0;
    int rank = 0;
    int place = 0;
    Con* con = nullptr;
    bool operator==(const Key&) const = default;
  };
  struct NetPlace {
    int rank = 0;
    int next_place = 0;
  };
  static bool later(const Key& x, const Key& y) {
    if (x.size != y.size) return x.size > y.size;
    if (x.rank != y.rank) return x.rank > y.rank;
    return x.place > y.place;
  }

  // The key choose_connection would see; false when c is no candidate.
  bool current_key(Con& c, Key& key) const {
    if (c.port_number != 0 || c.mate == nullptr || c.mate->owner == nullptr || c.owner == nullptr) {
      return false;
    }
    const Net* net = c.owner;
    const Net* mate_net = c.mate->owner;
    const int size =
        mate_net == net ? net->con_count - 2 : net->con_count + mate_net->con_count - 2;
    // A size of 0 would close a network that has no ports left.
    if (size <= 0 || size >= 1000) return false;
    const auto place = places_.find(&c);
    if (place == places_.end()) return false;
    key = {size, nets_.at(net).rank, place->second, &c};
    return true;
  }
  void offer(Con& c) {
    Key key;
    if (!current_key(c, key)) return;
    heap_.push_back(key);
    std::push_heap(heap_.begin(), heap_.end(), later);
  }
  void offer_net(Net& net) {
    for (Con* c = net.first_con; c != nullptr; c = c->next) offer(*c);
  }

  std::unordered_map<const Net*, NetPlace> nets_;
  std::unordered_map<const Con*, int> places_;
  std::vector<Key> heap_;
};

// Hands word everything the choice of joins and the rewiring of a join read:
// per listed net its address and count; per listed connection its address,
// owner, port, mate, the mate's owner and that net's count; a 0 after a
// net's connections. The frequency and the matrix values play no part, so
// networks of equal shape are joined in the same order.
template <class Word>
void walk_shape(const LayoutState& layout, Word&& word) {
  const auto address = [&word](const void* p) { word(reinterpret_cast<std::uintptr_t>(p)); };
  const auto number = [&word](std::int16_t n) {
    word(static_cast<std::uintptr_t>(static_cast<std::uint16_t>(n)));
  };
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    address(net);
    number(net->con_count);
    for (const Con* c = net->first_con; c != nullptr; c = c->next) {
      const Net* mate_net = c->mate != nullptr ? c->mate->owner : nullptr;
      address(c);
      address(c->owner);
      number(c->port_number);
      address(c->mate);
      address(mate_net);
      number(mate_net != nullptr ? mate_net->con_count : std::int16_t{0});
    }
    word(0);
  }
}

// An empty shape is no record: it is what a reduction in progress leaves.
bool shape_recorded(const AnalysisState& analysis, const LayoutState& layout) {
  const std::vector<std::uintptr_t>& shape = analysis.join_shape;
  std::size_t k = 0;
  bool same = !shape.empty();
  walk_shape(layout, [&](std::uintptr_t w) {
    same = same && k < shape.size() && shape[k] == w;
    ++k;
  });
  return same && k == shape.size();
}

}  // namespace

ReductionKind reduce_network(AnalysisState& analysis, LayoutState& layout) {
  if (analysis.memory_error) return ReductionKind::cut_short;
  if (shape_recorded(analysis, layout)) {
    JoinProgram& program = analysis.join_program;
    const bool marking = program.compiled && !program.ready;
    // The memory test comes where each choice made it.
    for (Con* c : analysis.join_order) {
      if (marking) program.marks.push_back(analysis.point_store.mark());
      if (!memory_checked(analysis)) return ReductionKind::cut_short;
      join_connection(analysis, layout, *c);
    }
    if (marking) program.marks.push_back(analysis.point_store.mark());
    return memory_checked(analysis) ? ReductionKind::replayed : ReductionKind::cut_short;
  }
  std::vector<std::uintptr_t> shape;
  walk_shape(layout, [&shape](std::uintptr_t w) { shape.push_back(w); });
  analysis.join_shape.clear();
  analysis.join_order.clear();
  JoinChooser chooser(layout);
  while (!analysis.memory_error) {
    // The memory test comes after each choice, as in choose_connection.
    Con* c = chooser.next();
    if (!memory_checked(analysis) || c == nullptr) break;
    analysis.join_order.push_back(c);
    Net& net = *c->owner;
    chooser.before_join(*c);
    join_connection(analysis, layout, *c);
    chooser.after_join(net);
  }
  // An order cut short by memory is not the network's whole order.
  if (analysis.memory_error) return ReductionKind::cut_short;
  analysis.join_shape.swap(shape);
  return ReductionKind::chosen;
}

void take_results(AnalysisState& analysis, const LayoutState& layout) {
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    for (const Con* q = net->first_con; q != nullptr; q = q->next) {
      const auto j = static_cast<std::size_t>(q->port_number);
      if (j == 0 || !analysis.needs.driven[j]) continue;
      const MatrixCell* cell = q->column;
      for (const Con* r = net->first_con; r != nullptr; r = r->next) {
        const auto i = static_cast<std::size_t>(r->port_number);
        if (i != 0 && analysis.needs.measured[i]) {
          analysis.result_table[i][j] = analysis.point_store.make<Complex>(value_of(cell));
        }
        if (cell != nullptr) cell = cell->next;
      }
    }
  }
}

}  // namespace mivo
