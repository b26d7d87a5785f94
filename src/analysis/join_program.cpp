// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/join_program.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "analysis/analysis_state.h"
#include "analysis/join_arithmetic.h"
#include "analysis/node_models.h"
#include "layout/layout_model.h"
#include "parts/part_record.h"

namespace mivo {

namespace {

const Complex kZero{0, 0};

// The two joins in JoinProgram's code (kinds and counts) and operands.
//   join of two nets: kNets; operands s_kk, s_ll; then the count of A's
//     columns and per column: operand s_ks, the count of the pairs (r, rk)
//     updated in place and the pairs, the count of the cells made (new, rl)
//     and the cells; then B's columns the same way with s_ls, (r, rl) and
//     (new, rk).
//   join within a net: kWithin; operands s_xx, s_yx, s_xy, s_yy; the count of
//     the other columns and per column: operands s_xh, s_yh, the count of its
//     rows and per row the operands r, ry, rx.
constexpr std::int32_t kNets = 1;
constexpr std::int32_t kWithin = 2;

// The prepared network as the compiler rewires it: columns as slot lists.
struct SimCon {
  int owner = -1;
  int mate = -1;
  int port = 0;
  int terminal = 0;
  std::vector<std::int32_t> column;
};
struct SimNet {
  std::vector<int> cons;
  bool is_node = false;
  const PartRecord* part = nullptr;
};

class Compiler {
 public:
  Compiler(AnalysisState& analysis, const LayoutState& layout)
      : analysis_(analysis), program_(analysis.join_program) {
    const LayoutSnapshot& snap = analysis.prepared;
    int k = 0;
    for (const Net& net : layout.store.nets) net_index_[&net] = k++;
    k = 0;
    for (const Con& con : layout.store.cons) con_index_[&con] = k++;
    nets_.resize(snap.net_count);
    cons_.resize(snap.con_count);
    program_.initial.assign(1, kZero);
    for (std::size_t c = 0; c < snap.con_count; ++c) {
      const Con& record = snap.cons[c];
      SimCon& con = cons_[c];
      con.owner = index_of(record.owner);
      con.mate = index_of(record.mate);
      con.port = record.port_number;
      con.terminal = record.terminal;
      for (const MatrixCell* cell = record.column; cell != nullptr; cell = cell->next) {
        con.column.push_back(cell->value != nullptr ? new_slot(*cell->value) : 0);
      }
    }
    made_ = static_cast<std::int32_t>(program_.initial.size());
    for (std::size_t n = 0; n < snap.net_count; ++n) {
      const Net& record = snap.nets[n];
      nets_[n].is_node = record.is_node;
      nets_[n].part = record.part;
      for (const Con* c = record.first_con; c != nullptr;) {
        const int i = index_of(c);
        nets_[n].cons.push_back(i);
        c = snap.cons[static_cast<std::size_t>(i)].next;
      }
    }
    for (const Net* n = snap.first_net; n != nullptr;) {
      const int i = index_of(n);
      order_.push_back(i);
      n = snap.nets[static_cast<std::size_t>(i)].next;
    }
  }

  // fill_parts' walk, slot by slot.
  void part_fills() {
    for (int n : order_) {
      const SimNet& net = nets_[static_cast<std::size_t>(n)];
      if (net.is_node || net.part == nullptr) continue;
      for (int q : net.cons) {
        const std::vector<std::int32_t>& column = con(q).column;
        std::size_t cell = 0;
        for (int r : net.cons) {
          if (cell == column.size()) break;
          if (column[cell] != 0) {
            const int row = con(r).terminal;
            const int col = con(q).terminal;
            const PartMatrix* s = net.part->s_matrix;
            const int size = s != nullptr ? s->n : 0;
            const bool inside = row >= 1 && row <= size && col >= 1 && col <= size;
            program_.part_fills.push_back(
                {column[cell], static_cast<std::int16_t>(row), static_cast<std::int16_t>(col),
                 net.part, static_cast<std::int16_t>(size),
                 static_cast<std::int16_t>(inside ? (col - 1) * size + row - 1 : -1)});
          }
          ++cell;
        }
      }
    }
  }

  // fill_node_models' walk.
  void model_fills() {
    const std::vector<NodeModel>& models = analysis_.node_models;
    for (std::size_t m = 0; m < models.size(); ++m) {
      const NodeModel& model = models[m];
      const auto ports = static_cast<std::size_t>(model.ports);
      std::vector<int> model_cons;
      for (std::size_t q = 0; q < ports; ++q) model_cons.push_back(index_of(model.cons[q]));
      const SimNet& node = nets_[static_cast<std::size_t>(index_of(model.node))];
      for (std::size_t q = 0; q < ports; ++q) {
        const std::vector<std::int32_t>& column = con(model_cons[q]).column;
        std::size_t cell = 0;
        for (int r : node.cons) {
          if (cell == column.size()) break;
          const auto at = std::find(model_cons.begin(), model_cons.end(), r);
          if (column[cell] != 0 && at != model_cons.end()) {
            program_.model_fills.push_back({column[cell], static_cast<std::int16_t>(m),
                                            static_cast<std::int16_t>(at - model_cons.begin()),
                                            static_cast<std::int16_t>(q)});
          }
          ++cell;
        }
      }
    }
  }

  void joins() {
    for (const Con* c : analysis_.join_order) {
      const int k = index_of(c);
      if (con(con(k).mate).owner == con(k).owner) {
        join_within_net(k);
      } else {
        join_nets(k);
      }
    }
    program_.joins = analysis_.join_order.size();
  }

  // take_results' walk.
  void results() {
    const PortNeeds& needs = analysis_.needs;
    for (int n : order_) {
      const SimNet& net = nets_[static_cast<std::size_t>(n)];
      for (int q : net.cons) {
        const auto j = static_cast<std::size_t>(con(q).port);
        if (j == 0 || !needs.driven[j]) continue;
        const std::vector<std::int32_t>& column = con(q).column;
        std::size_t cell = 0;
        for (int r : net.cons) {
          const auto i = static_cast<std::size_t>(con(r).port);
          if (i != 0 && needs.measured[i]) {
            program_.results.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j),
                                        cell < column.size() ? column[cell] : 0, nullptr});
          }
          ++cell;
        }
      }
    }
    program_.values.assign(static_cast<std::size_t>(made_), kZero);
    const auto at = [this](std::int32_t slot) {
      return &program_.values[static_cast<std::size_t>(slot)];
    };
    for (std::int32_t slot : slots_) program_.operands.push_back(at(slot));
    for (JoinProgram::ResultFill& r : program_.results) r.value = at(r.slot);
  }

 private:
  int index_of(const Net* n) const { return n == nullptr ? -1 : net_index_.at(n); }
  int index_of(const Con* c) const { return c == nullptr ? -1 : con_index_.at(c); }
  SimCon& con(int i) { return cons_[static_cast<std::size_t>(i)]; }
  SimNet& net(int i) { return nets_[static_cast<std::size_t>(i)]; }
  bool maintained(int c) {
    const int p = con(c).port;
    return p == 0 || analysis_.needs.driven[static_cast<std::size_t>(p)];
  }
  std::int32_t new_slot(const Complex& value) {
    program_.initial.push_back(value);
    return static_cast<std::int32_t>(program_.initial.size() - 1);
  }
  std::int32_t made_slot() { return made_++; }
  static std::size_t position(const std::vector<int>& list, int c) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), c) - list.begin());
  }
  static std::int32_t take(std::vector<std::int32_t>& column, std::size_t at) {
    const std::int32_t slot = column[at];
    column.erase(column.begin() + static_cast<std::ptrdiff_t>(at));
    return slot;
  }
  void emit(std::int32_t word) { program_.code.push_back(word); }
  void operand(std::int32_t slot) { slots_.push_back(slot); }
  // A count written before its list is known.
  std::size_t count_here() {
    program_.code.push_back(0);
    return program_.code.size() - 1;
  }
  void close_count(std::size_t at, std::int32_t n) { program_.code[at] = n; }

  void join_nets(int k) {
    const int l = con(k).mate;
    const int a_net = con(k).owner;
    const int b_net = con(l).owner;
    const std::size_t a = position(net(a_net).cons, k);
    const std::size_t b = position(net(b_net).cons, l);
    emit(kNets);
    operand(take(con(k).column, a));
    operand(take(con(l).column, b));
    const std::vector<std::int32_t>& k_column = con(k).column;
    const std::vector<std::int32_t>& l_column = con(l).column;

    const std::size_t a_columns = count_here();
    std::int32_t columns = 0;
    for (int s : net(a_net).cons) {
      if (s == k || !maintained(s)) continue;
      ++columns;
      std::vector<std::int32_t>& column = con(s).column;
      operand(take(column, a));
      const std::size_t pairs = count_here();
      std::int32_t n = 0;
      for (std::size_t r = 0; r < column.size(); ++r) {
        if (column[r] != 0 && r < k_column.size() && k_column[r] != 0) {
          operand(column[r]);
          operand(k_column[r]);
          ++n;
        }
      }
      close_count(pairs, n);
      const std::size_t made = count_here();
      n = 0;
      for (std::int32_t rl : l_column) {
        const std::int32_t slot = rl != 0 ? made_slot() : 0;
        if (rl != 0) {
          operand(slot);
          operand(rl);
          ++n;
        }
        column.push_back(slot);
      }
      close_count(made, n);
    }
    close_count(a_columns, columns);

    std::vector<int>& a_list = net(a_net).cons;
    std::vector<int>& b_list = net(b_net).cons;
    a_list.erase(a_list.begin() + static_cast<std::ptrdiff_t>(a));
    b_list.erase(b_list.begin() + static_cast<std::ptrdiff_t>(b));
    a_list.insert(a_list.end(), b_list.begin(), b_list.end());

    const std::size_t b_columns = count_here();
    columns = 0;
    for (int s : b_list) {
      con(s).owner = a_net;
      if (!maintained(s)) continue;
      ++columns;
      std::vector<std::int32_t>& column = con(s).column;
      operand(take(column, b));
      const std::size_t pairs = count_here();
      std::int32_t n = 0;
      for (std::size_t r = 0; r < column.size(); ++r) {
        if (column[r] != 0 && r < l_column.size() && l_column[r] != 0) {
          operand(column[r]);
          operand(l_column[r]);
          ++n;
        }
      }
      close_count(pairs, n);
      const std::size_t made = count_here();
      n = 0;
      std::vector<std::int32_t> head;
      for (std::int32_t rk : k_column) {
        const std::int32_t slot = rk != 0 ? made_slot() : 0;
        if (rk != 0) {
          operand(slot);
          operand(rk);
          ++n;
        }
        head.push_back(slot);
      }
      close_count(made, n);
      column.insert(column.begin(), head.begin(), head.end());
    }
    close_count(b_columns, columns);
    b_list.clear();
    order_.erase(std::find(order_.begin(), order_.end(), b_net));
  }

  void join_within_net(int k) {
    const int n = con(k).owner;
    std::vector<int>& list = net(n).cons;
    const std::size_t pk = position(list, k);
    const std::size_t pm = position(list, con(k).mate);
    const int x = pk > pm ? k : con(k).mate;
    const int y = pk > pm ? con(k).mate : k;
    const std::size_t px = std::max(pk, pm);
    const std::size_t py = std::min(pk, pm);
    emit(kWithin);
    operand(take(con(x).column, px));
    operand(take(con(x).column, py));
    operand(take(con(y).column, px));
    operand(take(con(y).column, py));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(px));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(py));
    const std::vector<std::int32_t>& x_column = con(x).column;
    const std::vector<std::int32_t>& y_column = con(y).column;
    const std::size_t count = count_here();
    std::int32_t columns = 0;
    for (int h : list) {
      if (!maintained(h)) continue;
      ++columns;
      std::vector<std::int32_t>& column = con(h).column;
      operand(take(column, px));
      operand(take(column, py));
      const std::size_t rows = count_here();
      std::int32_t m = 0;
      for (std::size_t r = 0; r < column.size(); ++r) {
        if (column[r] == 0) continue;
        operand(column[r]);
        operand(r < y_column.size() ? y_column[r] : 0);
        operand(r < x_column.size() ? x_column[r] : 0);
        ++m;
      }
      close_count(rows, m);
    }
    close_count(count, columns);
  }

  AnalysisState& analysis_;
  JoinProgram& program_;
  std::unordered_map<const Net*, int> net_index_;
  std::unordered_map<const Con*, int> con_index_;
  std::vector<SimNet> nets_;
  std::vector<SimCon> cons_;
  std::vector<int> order_;           // the net list
  std::int32_t made_ = 0;            // the next slot a join makes
  std::vector<std::int32_t> slots_;  // the operands, in the order the joins read them
};

// The reading position in the counts and the operands of the code.
struct Reader {
  const std::int32_t* count;
  Complex* const* operand;
  std::int32_t next_count() { return *count++; }
  Complex& next() { return **operand++; }
};

// The arithmetic of join_nets, operand for operand.
void run_join_nets(Reader& in) {
  const Complex s_kk = in.next();
  const Complex s_ll = in.next();
  const NetJoin join = net_join(s_kk, s_ll);
  const Complex& f = join.f;
  const Complex& s_ll_f = join.s_ll_f;
  const Complex& s_kk_f = join.s_kk_f;
  for (std::int32_t columns = in.next_count(); columns > 0; --columns) {
    const Complex s_ks = in.next();
    Complex t;
    c_mul(t, s_ll_f, s_ks);
    Complex u;
    c_mul(u, f, s_ks);
    for (std::int32_t n = in.next_count(); n > 0; --n, in.operand += 2) {
      c_mul_add(*in.operand[0], *in.operand[1], t);
    }
    for (std::int32_t n = in.next_count(); n > 0; --n, in.operand += 2) {
      c_mul(*in.operand[0], *in.operand[1], u);
    }
  }
  for (std::int32_t columns = in.next_count(); columns > 0; --columns) {
    const Complex s_ls = in.next();
    Complex w;
    c_mul(w, s_kk_f, s_ls);
    Complex u;
    c_mul(u, f, s_ls);
    for (std::int32_t n = in.next_count(); n > 0; --n, in.operand += 2) {
      c_mul_add(*in.operand[0], *in.operand[1], w);
    }
    for (std::int32_t n = in.next_count(); n > 0; --n, in.operand += 2) {
      c_mul(*in.operand[0], *in.operand[1], u);
    }
  }
}

// The arithmetic of join_within_net, operand for operand.
void run_join_within_net(Reader& in) {
  const Complex s_xx = in.next();
  const Complex s_yx = in.next();
  const Complex s_xy = in.next();
  const Complex s_yy = in.next();
  const SelfJoin join = self_join(s_xx, s_yx, s_xy, s_yy);
  for (std::int32_t columns = in.next_count(); columns > 0; --columns) {
    const Complex s_xh = in.next();
    const Complex s_yh = in.next();
    Complex u;
    Complex w;
    self_join_weights(join, s_xh, s_yh, u, w);
    for (std::int32_t n = in.next_count(); n > 0; --n, in.operand += 3) {
      Complex sum;
      c_mul(sum, *in.operand[1], u);
      c_mul_add(sum, *in.operand[2], w);
      *in.operand[0] = c_add(*in.operand[0], sum);
    }
  }
}

bool memory_checked(AnalysisState& analysis) {
  if (free_memory_ok(analysis)) return true;
  analysis.memory_error = true;
  return false;
}

}  // namespace

// Every field of the prepared network, the needs, the node models and the
// order that the compiled program depends on.
void program_source(const AnalysisState& analysis, std::vector<std::uint64_t>& out) {
  out.clear();
  const auto address = [&out](const void* p) {
    out.push_back(reinterpret_cast<std::uintptr_t>(p));
  };
  const auto number = [&out](long n) { out.push_back(static_cast<std::uint64_t>(n)); };
  const LayoutSnapshot& snap = analysis.prepared;
  number(static_cast<long>(snap.net_count));
  number(static_cast<long>(snap.con_count));
  address(snap.first_net);
  for (std::size_t n = 0; n < snap.net_count; ++n) {
    const Net& net = snap.nets[n];
    address(net.part);
    address(net.first_con);
    address(net.next);
    number(net.is_node);
  }
  for (std::size_t c = 0; c < snap.con_count; ++c) {
    const Con& con = snap.cons[c];
    address(con.owner);
    address(con.next);
    address(con.mate);
    number(con.port_number);
    number(con.terminal);
    for (const MatrixCell* cell = con.column; cell != nullptr; cell = cell->next) {
      number(cell->value != nullptr);
      if (cell->value == nullptr) continue;
      out.push_back(std::bit_cast<std::uint64_t>(cell->value->re));
      out.push_back(std::bit_cast<std::uint64_t>(cell->value->im));
    }
    number(-1);
  }
  for (std::size_t p = 0; p < analysis.needs.measured.size(); ++p) {
    number(analysis.needs.measured[p] * 2 + analysis.needs.driven[p]);
  }
  number(static_cast<long>(analysis.join_order.size()));
  for (const Con* c : analysis.join_order) address(c);
  for (const NodeModel& model : analysis.node_models) {
    address(model.node);
    number(model.ports);
    for (int q = 0; q < model.ports; ++q) address(model.cons[static_cast<std::size_t>(q)]);
  }
}

void discard_join_program(JoinProgram& program) {
  program.compiled = false;
  program.ready = false;
  program.initial.clear();
  program.values.clear();
  program.part_fills.clear();
  program.model_fills.clear();
  program.code.clear();
  program.operands.clear();
  program.joins = 0;
  program.results.clear();
  program.marks.clear();
}

bool join_program_matches(AnalysisState& analysis) {
  JoinProgram& program = analysis.join_program;
  if (!program.compiled || !analysis.prepared.taken) return false;
  program_source(analysis, program.source_now);
  return program.source_now == program.source;
}

void compile_join_program(AnalysisState& analysis, const LayoutState& layout) {
  JoinProgram& program = analysis.join_program;
  if (join_program_matches(analysis)) {
    program.ready = false;
    program.marks.clear();
    return;
  }
  discard_join_program(program);
  if (!analysis.prepared.taken) return;
  program_source(analysis, program.source);
  // The check at the next point allocates nothing.
  program.source_now.reserve(program.source.size());
  Compiler compiler(analysis, layout);
  compiler.part_fills();
  compiler.model_fills();
  compiler.joins();
  compiler.results();
  // Room for the marks of the point that takes them, which allocates nothing.
  program.marks.reserve(program.joins + 3);
  program.compiled = true;
}

bool join_program_ready(const AnalysisState& analysis) {
  const JoinProgram& program = analysis.join_program;
  // The marks were taken in order through one point, each in the block of
  // the one before or a later one: the blocks of the last hold them all.
  return program.ready && analysis.point_store.can_seek(program.marks.back());
}

void load_join_values(AnalysisState& analysis, const Board& board, double f_hz) {
  JoinProgram& program = analysis.join_program;
  Complex* v = program.values.data();
  std::copy(program.initial.begin(), program.initial.end(), v);
  for (const JoinProgram::PartFill& fill : program.part_fills) {
    const PartMatrix* s = fill.part->s_matrix;
    if (s == nullptr) continue;
    if (s->n == fill.compiled_size) {
      v[fill.slot] = fill.cell >= 0 ? s->s[static_cast<std::size_t>(fill.cell)] : kZero;
      continue;
    }
    const int r = fill.row_terminal;
    const int q = fill.column_terminal;
    const bool inside = r >= 1 && r <= s->n && q >= 1 && q <= s->n;
    v[fill.slot] = inside ? s->at(r, q) : kZero;
  }
  const std::vector<NodeModel>& models = analysis.node_models;
  std::size_t e = 0;
  for (std::size_t k = 0; k < models.size(); ++k) {
    const NodeModelMatrix m = node_model_matrix(models[k], board, f_hz);
    note_model_range(analysis, models[k], m);
    for (; e < program.model_fills.size() && program.model_fills[e].model == static_cast<int>(k);
         ++e) {
      const JoinProgram::ModelFill& fill = program.model_fills[e];
      // Scaled as the ideal junction, as fill_node_models scales it.
      const Cplx s = m.s.at(fill.row, fill.column) * kJunction;
      v[fill.slot] = {s.real(), s.imag()};
    }
  }
}

bool run_join_program(AnalysisState& analysis) {
  JoinProgram& program = analysis.join_program;
  Reader in{program.code.data(), program.operands.data()};
  // The store only grows through a point, so when the last test passes every
  // test before it passes too, and the joins run without them.
  analysis.point_store.seek(program.marks[program.joins + 1]);
  if (free_memory_ok(analysis)) {
    for (std::size_t k = 0; k < program.joins; ++k) {
      if (in.next_count() == kNets) {
        run_join_nets(in);
      } else {
        run_join_within_net(in);
      }
    }
    return true;
  }
  // Otherwise test by test, so that the point fails at the join it failed at.
  for (std::size_t k = 0; k < program.joins; ++k) {
    analysis.point_store.seek(program.marks[k + 1]);
    if (!memory_checked(analysis)) return false;
    if (in.next_count() == kNets) {
      run_join_nets(in);
    } else {
      run_join_within_net(in);
    }
  }
  analysis.point_store.seek(program.marks[program.joins + 1]);
  return memory_checked(analysis);
}

void take_program_results(AnalysisState& analysis) {
  JoinProgram& program = analysis.join_program;
  for (const JoinProgram::ResultFill& r : program.results) {
    analysis.result_table[r.i][r.j] = r.value;
  }
  analysis.point_store.seek(program.marks[program.joins + 2]);
}

}  // namespace mivo
