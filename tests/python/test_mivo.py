# SPDX-License-Identifier: GPL-3.0-or-later
"""The mivo Python module against the program itself: the same analysis to the
last printed digit, the same files, the same messages."""
import concurrent.futures
import os
import pathlib
import subprocess
import tempfile

import numpy as np
import pytest

import mivo

SOURCE = pathlib.Path(os.environ.get("MIVO_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
EXE = os.environ.get("MIVO_EXE", str(SOURCE / "build" / "debug" / "mivo"))
EXAMPLES = sorted((SOURCE / "examples").glob("*.MIV"))


def batch_touchstone(path, tmp):
    out = pathlib.Path(tmp) / "batch.out"
    done = subprocess.run([EXE, "--analyse", str(path), "--output", str(out)],
                          capture_output=True, text=True)
    return done.returncode, out.read_text(encoding="utf-8") if done.returncode == 0 else done.stderr


@pytest.mark.parametrize("path", EXAMPLES, ids=lambda p: p.name)
def test_analysis_equals_the_batch_run_to_the_last_digit(path, tmp_path):
    status, batch = batch_touchstone(path, tmp_path)
    circuit = mivo.Circuit.read(str(path))
    if status != 0:
        with pytest.raises(mivo.PartError):
            circuit.analyse()
        return
    network = circuit.analyse()
    assert network.touchstone_text() == batch
    # The arrays hold what the text prints: magnitude and angle to 12 digits.
    rows = [line.split() for line in batch.splitlines() if line and line[0] not in "!#"]
    n = len(network.ports)
    if n <= 2 and not network.component_sweep:
        values = np.array([[float(x) for x in row] for row in rows])
        assert np.allclose(values[:, 0] * scale_of(batch), network.f, rtol=1e-11)
        mag = np.abs(network.s.reshape(len(network.f), -1)[:, order(n)])
        assert np.allclose(values[:, 1::2], mag, rtol=1e-11, atol=1e-15)


def scale_of(text):
    option = next(line for line in text.splitlines() if line.startswith("#"))
    return {"HZ": 1, "KHZ": 1e3, "MHZ": 1e6, "GHZ": 1e9, "THZ": 1e12}[option.split()[1].upper()]


def order(n):
    # Touchstone writes a two-port as S11 S21 S12 S22.
    return [0] if n == 1 else [0, 2, 1, 3]


@pytest.mark.parametrize("path", EXAMPLES, ids=lambda p: p.name)
def test_read_then_write_gives_the_same_bytes(path, tmp_path):
    target = tmp_path / path.name
    mivo.Circuit.read(str(path)).write(str(target))
    assert target.read_bytes() == path.read_bytes()
    assert mivo.Circuit.read(str(path)).text().encode("utf-8") == \
        path.read_bytes().decode("cp437").encode("utf-8")
    # A second write keeps the first as the backup.
    mivo.Circuit.read(str(target)).write(str(target))
    assert (tmp_path / (path.stem + ".BAK")).read_bytes() == path.read_bytes()


def test_board_errors_carry_the_board_windows_message():
    circuit = mivo.Circuit.read(str(SOURCE / "examples" / "QWAVE.MIV"))
    with pytest.raises(mivo.BoardError, match="Bad value or unit in er"):
        circuit.board["er"] = "four"
    with pytest.raises(mivo.BoardError, match="Bad value or unit in fd"):
        circuit.board["fd"] = "2.4 GOhm"
    with pytest.raises(KeyError):
        circuit.board["xx"] = 1
    # A refused value leaves the board as it was.
    assert circuit.board["er"] == pytest.approx(mivo.Circuit.read(
        str(SOURCE / "examples" / "QWAVE.MIV")).board["er"])
    circuit.board["fd"] = "2.4 GHz"
    assert circuit.board["fd"] == pytest.approx(2.4)
    circuit.board.type = "stripline"
    assert circuit.board.type == "stripline"
    with pytest.raises(ValueError):
        circuit.board.type = "coplanar"


def test_part_errors_carry_the_coded_message_and_keep_the_old_part():
    circuit = mivo.Circuit()
    circuit.parts["a"] = "t 50Ohm 90deg"
    assert circuit.parts["a"] == "t 50Ω 90°"
    with pytest.raises(mivo.PartError, match="is an unknown"):
        circuit.parts["b"] = "w 50Ohm"
    assert circuit.parts["b"] == ""
    with pytest.raises(mivo.PartError, match="Invalid line impedance unit|impedance unit"):
        circuit.parts["a"] = "t 50W 90deg"
    assert circuit.parts["a"] == "t 50Ω 90°"
    with pytest.raises(KeyError):
        circuit.parts["s"] = "t 50Ohm 90deg"


def test_a_quarter_wave_line_reads_as_its_synthesis_says():
    # On the default board (er 4.8, h 1.6 mm) a 50 ohm line is about 2.9 mm
    # wide; 90 degrees at 1 GHz is a quarter of a wavelength.
    circuit = mivo.Circuit()
    circuit.parts["a"] = "t 50Ohm 90deg"
    info = circuit.part_info("a")
    assert info["valid"] and info["type"] == "t"
    assert info["impedance_ohm"] == pytest.approx(50)
    assert info["electrical_degrees"] == pytest.approx(90)
    assert 2.0 < info["width_mm"] < 3.5


def test_a_changed_board_changes_the_analysis_as_the_program_does(tmp_path):
    path = SOURCE / "examples" / "STUB.MIV"
    circuit = mivo.Circuit.read(str(path))
    circuit.board["er"] = 3.66
    changed = tmp_path / "STUB.MIV"
    circuit.write(str(changed))
    status, batch = batch_touchstone(changed, tmp_path)
    assert status == 0
    assert mivo.Circuit.read(str(changed)).analyse().touchstone_text() == batch
    assert circuit.analyse().touchstone_text() == batch


def test_the_network_agrees_with_scikit_rfs_reading_of_the_file(tmp_path):
    skrf = pytest.importorskip("skrf", reason="scikit-rf is not installed (python3-scikit-rf)")
    network = mivo.Circuit.read(str(SOURCE / "examples" / "BRANCH.MIV")).analyse(points=101)
    path = tmp_path / "branch.s4p"
    network.touchstone(str(path))
    read = skrf.Network(str(path))
    assert np.allclose(read.f, network.f, rtol=1e-11)
    assert np.allclose(read.s, network.s, rtol=1e-10, atol=1e-12)
    assert np.allclose(network.to_skrf().s, network.s)


def test_threads_give_the_results_of_one_after_another():
    paths = [p for p in EXAMPLES if p.name in ("BRANCH.MIV", "COUPLER.MIV", "WILKINS.MIV", "STUB.MIV")]

    def analyse(path):
        return mivo.Circuit.read(str(path)).analyse(points=501).touchstone_text()

    alone = [analyse(p) for p in paths]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        together = list(pool.map(analyse, paths * 3))
    assert together == alone * 3


def test_one_circuit_shared_by_threads_is_used_by_one_at_a_time():
    circuit = mivo.Circuit.read(str(SOURCE / "examples" / "BRANCH.MIV"))
    alone = circuit.analyse(points=201).touchstone_text()

    def work(k):
        if k % 4 == 3:
            circuit.board["er"] = 4.8  # the value it has: the results stay
            return alone
        return circuit.analyse(points=201).touchstone_text()

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        assert list(pool.map(work, range(16))) == [alone] * 16


@pytest.mark.parametrize("kind,fu", [("step", "2"), ("impulse", "2"), ("step", "30")])
def test_time_responses_equal_the_batch_table(kind, fu, tmp_path):
    # At fu 30 GHz the grid of df = 0.1 GHz runs to harmonic 300, past the
    # window's 256: the batch table and the module both take 1024 samples.
    path = tmp_path / "QWAVE.MIV"
    text = (SOURCE / "examples" / "QWAVE.MIV").read_bytes()
    path.write_bytes(text.replace(b"\nfu  2   {", b"\nfu  " + fu.encode() + b"   {"))
    out = tmp_path / "t.txt"
    done = subprocess.run([EXE, "--analyse", str(path), "--time", kind, "--output", str(out)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    rows = [line.split() for line in out.read_text().splitlines() if not line.startswith("!")]
    table = np.array([[float(x) for x in row] for row in rows])
    response = mivo.Circuit.read(str(path)).time_response(kind)
    assert len(response["t"]) == (512 if fu == "2" else 1024)
    assert np.allclose(response["t"], table[:, 0], rtol=1e-11)
    for column, values in enumerate(response["values"].values(), start=1):
        assert np.allclose(values, table[:, column], rtol=1e-11, atol=1e-15)
    with pytest.raises(ValueError):
        mivo.Circuit.read(str(path)).time_response("ramp")


def test_the_discontinuity_setting_follows_the_board_and_can_be_set():
    on = mivo.Circuit.read(str(SOURCE / "examples" / "FOLDSTUB.MIV"))
    assert on.board["dm"] == 1
    modelled = on.analyse(points=41).s
    on.board["dm"] = 0
    ideal = on.analyse(points=41).s
    assert not np.allclose(modelled, ideal)
    with pytest.raises(mivo.BoardError):
        on.board["dm"] = 2


def test_the_fab_settings_are_board_keys_written_only_off_their_defaults(tmp_path):
    c = mivo.Circuit.read(str(SOURCE / "examples" / "BRANCH.MIV"))
    assert (c.board["fp"], c.board["vd"], c.board["vp"]) == ("0603", 0.4, 0.8)
    assert {"dm", "fp", "vd", "vp"} <= set(c.board_keys)
    before = c.text()
    c.board["fp"] = "0805"
    c.board["vd"] = 0.3
    c.board["vp"] = "0.6 mm"
    assert (c.board["fp"], c.board["vd"], c.board["vp"]) == ("0805", 0.3, 0.6)
    path = tmp_path / "FAB.MIV"
    c.write(str(path))
    again = mivo.Circuit.read(str(path))
    assert (again.board["fp"], again.board["vd"], again.board["vp"]) == ("0805", 0.3, 0.6)
    # A pad that does not ring its drill and an unknown chip are refused, nothing changed.
    with pytest.raises(mivo.BoardError):
        again.board["vp"] = 0.3
    with pytest.raises(mivo.BoardError):
        again.board["fp"] = "0201"
    assert (again.board["fp"], again.board["vp"]) == ("0805", 0.6)
    # Back at the defaults the file is the one of before.
    c.board["fp"], c.board["vd"], c.board["vp"] = "0603", 0.4, 0.8
    assert c.text() == before


def test_a_quarter_wave_transformer_optimises_to_the_geometric_mean():
    # A quarter wave matches 50 to 100 ohms when Z = sqrt(50 * 100) = 70.71 ohms.
    c = mivo.Circuit.read(str(SOURCE / "examples" / "QWAVE.MIV"))
    c.parts["a"] = "t 60Ohm~40:90 90deg"
    c.goals = ["S11 < -40 dB 1 1"]
    assert [(v["part"], v["value"], v["low"], v["high"]) for v in c.variables] == \
        [("a", 60.0, 40.0, 90.0)]
    result = c.optimise()
    assert result["met"] and result["error"] == 0
    assert result["values"][0] == pytest.approx(70.7107, rel=1e-3)
    assert c.parts["a"].startswith("t 70.7") and c.parts["a"].endswith("~40:90 90°")
    with pytest.raises(mivo.PartError, match="Goal line"):
        c.goals = ["S11 << -40 dB 1 1"]


def test_the_yield_of_the_tuned_match_is_repeatable_for_a_seed(tmp_path):
    c = mivo.Circuit.read(str(SOURCE / "examples" / "MATCH.MIV"))
    assert c.goals == ["S11 < -20 dB 0.9 1.1"]
    with pytest.raises(mivo.PartError):
        mivo.Circuit.read(str(SOURCE / "examples" / "QWAVE.MIV")).yield_()  # no variables
    c.optimise()
    first = c.yield_(tolerance=0.05, samples=300, seed=7)
    assert first == c.yield_(tolerance=0.05, samples=300, seed=7)
    assert first["low"] <= first["fraction"] <= first["high"]
    assert c.yield_(tolerance=0.001, samples=100)["fraction"] == 1.0
    # The optimised circuit written and read back keeps its goals and marks.
    c.write(str(tmp_path / "TUNED.MIV"))
    back = mivo.Circuit.read(str(tmp_path / "TUNED.MIV"))
    assert back.goals == c.goals and back.parts["b"] == c.parts["b"]


def test_a_layout_drawn_from_keys_is_the_layout_the_window_draws():
    # The quarter wave of QWAVE.MIV drawn anew from its keys: the same
    # keystroke list, and a match at 1 GHz (S11 = 0 for 70.71 ohms into 100).
    c = mivo.Circuit()
    c.parts["a"] = "t 70.71Ohm 90deg"
    c.parts["b"] = "x 1.4142"
    assert mivo.layout_from_keys(c, "!a{Right}b{Right}2") is c
    assert c.layout_keys == mivo.Circuit.read(str(SOURCE / "examples" / "QWAVE.MIV")).layout_keys
    assert abs(c.analyse(fl=0.5, fu=1.5, points=3).s[1, 0, 0]) < 1e-9
    with pytest.raises(mivo.PartError, match="layout key 2"):
        c.draw("!z{Right}")
    assert c.layout_keys == mivo.Circuit.read(str(SOURCE / "examples" / "QWAVE.MIV")).layout_keys


def test_a_swept_value_gives_its_component_sweep(tmp_path):
    c = mivo.Circuit.read(str(SOURCE / "examples" / "QWAVE.MIV"))
    with pytest.raises(mivo.PartError, match="No value is swept"):
        c.sweep_component()
    c.parts["a"] = "t ?Ohm 90deg"
    network = c.sweep_component()
    assert network.component_sweep and network.s.shape == (101, 2, 2)
    path = tmp_path / "SWEPT.MIV"
    c.write(str(path))
    status, batch = batch_touchstone(path, tmp_path)
    assert status == 0
    # The same rows; only the first line names the file.
    assert network.touchstone_text().split("\n", 1)[1] == batch.split("\n", 1)[1]


def test_figures_equal_the_batch_table(tmp_path):
    path = SOURCE / "examples" / "LOWPASS.MIV"
    out = tmp_path / "t.csv"
    done = subprocess.run([EXE, "--analyse", str(path), "--table", "gd,k,mu,nf", "--points", "21",
                           "--output", str(out)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    lines = out.read_text().splitlines()
    header = lines[0].split(",")
    table = np.array([[float(x) for x in line.split(",")] for line in lines[1:]])
    figures = mivo.Circuit.read(str(path)).figures("gd,k,mu,nf", points=21)
    assert list(figures) == header
    for column, name in enumerate(header):
        assert np.allclose(figures[name], table[:, column], rtol=1e-11, atol=1e-25), name
    # A lossless passive filter is unconditionally stable and adds no noise.
    assert np.all(figures["mu"] >= 1 - 1e-9) and np.all(abs(figures["NF_dB"]) < 1e-9)
    with pytest.raises(ValueError):
        mivo.Circuit.read(str(path)).figures("gd,zz")


def test_help_reads_well():
    assert "Circuit" in mivo.__doc__
    for name in ("read", "write", "analyse", "set_part", "part_info", "layout_keys", "draw",
                 "sweep_component", "time_response", "optimise", "yield_", "variables", "goals"):
        assert getattr(mivo.Circuit, name).__doc__
    assert mivo.Network.to_skrf.__doc__
