#!/usr/bin/env python3
"""Plays the gear calculators' runs with two builds of the gear plug-in and sorts what differs.

    scripts/gear-regression.py [--base COMMIT] [--new BIN] [--old BIN] [--keep]

The new build is BIN (build/default/bin by default: kyhost and Cogwise.so built there). The old
one is --old BIN, or else it is made: the tree of HEAD with Src/Cogwise as it was at COMMIT
(66c18735 by default: the tree before the gear runs judged each input where a step reads it),
configured with the default preset in a temporary folder and built as the Cogwise target alone
(-j 3), its Cogwise.so put beside a copy of BIN's programs with the tolerance tables (data/Cogwise). The temporary folder goes afterwards
unless --keep.

Every calculator runs in the configurations that cover its tooth kinds, types and options (as
docs/kyhost.md lists them). In each, a full run with the defaults, then one per input with the
input set absurd (a real nan, -5 and 1e300; an enumeration 9 and -3; the test gear's grade
record two records of grades outside the tables), and runs from a later step: a full run, the
input set absurd, then the run from a result's id. Each run prints every result and the report.
Each set is played with both builds, and each difference is sorted into the kind it is; the
kinds the gear runs' changes ask for are listed first, and any other is shown with its set. The
exit status is 1 when some difference is of no kind asked for.
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STEEL_HB = 'calc set kyr_TT1_i 0\ncalc set kyr_H_01_i 200\ncalc set kyr_H_0U1_i 1\n'
ROOT_INCLUDED = 'calc set kyr_TT2_i 6\ncalc set kyr_Sweep2_i true\ncalc set kyr_H_02_i 50\n'
CONFIGS = {
    'spur-design': ['', 'calc set kyr_GearType_i 1\n', 'calc set kyr_Reversing_i true\n',
                    'calc set kyr_GearType_i 2\ncalc set kyr_Reversing_i true\n', STEEL_HB, ROOT_INCLUDED],
    'test-gear': ['', 'calc set kyr_GearType_i 1\n', 'calc set kyr_GearType_i 2\n', 'calc set kyr_Reversing_i true\n',
                  'calc set kyr_Modified_i false\n', 'calc set kyr_AutoAcc_i false\n', STEEL_HB, ROOT_INCLUDED],
    'bevel-strength': ['', 'calc set kyr_GearType_i 3\n', 'calc set kyr_Reversing_i true\n',
                       'calc set kyr_TangentialCor_i false\n', 'calc set kyr_GearType_i 3\ncalc set kyr_Reversing_i true\n'],
    'bevel-geometry': [
        '', 'calc set kyr_GearType_i 3\n', 'calc set kyr_GearType_i 1\n', 'calc set kyr_GearType_i 2\n',
        'calc set kyr_GearType_i 3\ncalc set kyr_CogForm_i 2\ncalc set kyr_d_0_i 250\n',
        'calc set kyr_GearType_i 3\ncalc set kyr_CogForm_i 4\n',
        'calc set kyr_GearType_i 3\ncalc set kyr_m_n_i -7777777\ncalc set kyr_m_te_i 3\n',
        'calc set kyr_GearType_i 3\ncalc set kyr_FinishingMethod_i 1\n',
        'calc set kyr_GearType_i 3\ncalc set kyr_FinishingMethod_i 2\n',
        'calc set kyr_R_x1_i 120\ncalc set kyr_R_x2_i 130\n', 'calc set kyr_l_x1_i 5\ncalc set kyr_l_x2_i 6\n',
        "calc set kyr_d'_ae1_i 130\ncalc set kyr_d'_ae2_i 255\n"],
}
# The results a run from a later step starts after: early, middle and late in each chain.
STARTS = {
    'spur-design': ['kyr_n1_f', 'kyr_m', 'kyr_z_v1', 'kyr_SIG_F1'],
    'test-gear': ['kyr_u', 'kyr_Y_EPS', 'kyr_SIG_F1', 'kyr_D_Fmax1'],
    'bevel-strength': ['kyr_n1_f', 'kyr_d_e1', 'kyr_z_v1', 'kyr_SIG_F1'],
    'bevel-geometry': ['kyr_z_c', 'kyr_d_e1', 'kyr_d_ae1', 'kyr_B1', 'kyr_R_x1'],
}
# The configurations the runs from a later step take (the first of each list and one other).
PARTIAL_CONFIGS = {'spur-design': [0, 1], 'test-gear': [0, 1], 'bevel-strength': [0, 1], 'bevel-geometry': [0, 1]}
FLAGS = ('Polished', 'Clean', 'Sweep', 'Modified', 'Reversing', 'AltitudeCor', 'TangentialCor', 'Reducing', 'AutoAcc')
TEXTS = ('Quality', 'Comment', 'kyr_Acc_i')
ENUMS = ('GearType', 'LoadingRegime', 'BearingType', 'Scheme', 'TT1', 'TT2', 'H_0U', 'H_KU', 'BM1', 'BM2', 'CogForm',
         'FinishingMethod')
MARK = 'echo ==== set '

ASKED = (
    'ok before, refused now naming the input set: a step of the run reads it',
    'refused before naming the input set, ok now with the results of the run without it: no step of the run reads it',
    'ok both, the report prints "-" for an input the run did not read',
    'ok both, the report prints the outer module the run used',
    'refused both, a section\'s bounds printed with the tolerance they apply',
)


def values(name):
    if name == 'kyr_Accuracy_i':
        return ['"3-8-8-B"', '"7-12-8-B"']
    if any(f in name for f in FLAGS) or any(t in name for t in TEXTS):
        return []
    if any(e in name for e in ENUMS):
        return ['9', '-3']
    return ['nan', '-5', '1e300']


def play(bin_dir, script, workdir):
    path = os.path.join(workdir, 'session.kys')
    with open(path, 'w') as f:
        f.write(script)
    run = subprocess.run([os.path.join(bin_dir, 'kyhost'), path], capture_output=True, text=True, timeout=1800)
    os.unlink(path)
    return run.stdout


def params(bin_dir, cls, workdir):
    out = play(bin_dir, f'load Cogwise\ncalc new {cls}\ncalc params\ncalc release\nunload Cogwise\n', workdir)
    rows = [line.split() for line in out.splitlines() if line.startswith('  kyr_')]
    inputs = [r[0] for r in rows if r[2] == 'input']
    results = [r[0] for r in rows if r[2] in ('result', 'override')]
    ids = {r[0]: r[1] for r in rows}
    return inputs, results, ids


def cases(bin_dir, workdir):
    """(calculator, configuration, the input set or '', its value, the start or '', script of the set)"""
    out = []
    for calc, configs in CONFIGS.items():
        cls = calc
        inputs, results, ids = params(bin_dir, cls, workdir)
        printed = 'calc print ' + ' '.join(results) + '\ncalc report\ncalc release\n'
        for k, config in enumerate(configs):
            sets = [('', '')] + [(n, v) for n in inputs for v in values(n)]
            for name, value in sets:
                body = f'calc new {cls}\n{config}' + (f'calc set {name} {value}\n' if name else '')
                out.append((calc, config, name, value, '', body + 'calc calculate\n' + printed))
            if k not in PARTIAL_CONFIGS[calc]:
                continue
            for start in STARTS[calc]:
                if start not in ids:
                    continue
                for name, value in sets:
                    if name and value not in ('-5', '9', '"3-8-8-B"'):
                        continue
                    body = f'calc new {cls}\n{config}calc calculate\n' + (f'calc set {name} {value}\n' if name else '')
                    out.append((calc, config, name, value, start, body + f'calc calculate {ids[start]}\n' + printed))
    return out


def play_all(bin_dir, sets, workdir):
    outs = []
    for i in range(0, len(sets), 200):
        chunk = sets[i:i + 200]
        script = 'load Cogwise\n' + ''.join(f'{MARK}{j}\n{c[5]}' for j, c in enumerate(chunk)) + 'unload Cogwise\n'
        parts = re.split(r'(?m)^==== set \d+\n', play(bin_dir, script, workdir))[1:]
        if len(parts) != len(chunk):
            sys.exit(f'{bin_dir}: {len(parts)} sets answered of {len(chunk)}')
        outs += parts
    return outs


def last_calculation(out):
    """The lines from the last calculate line on (a run from a later step follows a full run)."""
    lines = out.splitlines()
    starts = [i for i, line in enumerate(lines) if line.startswith('calculate ')]
    return lines[starts[-1]:] if starts else lines


def results_of(lines):
    return [line for line in lines if line.startswith('kyr_')]


def sort(sets, old, new):
    # The same set without the input, played with the new build: what the run gives when it reads
    # nothing absurd.
    plain = {(c[0], c[1], c[4]): n for c, n in zip(sets, new) if not c[2]}
    kinds = collections.Counter()
    where_of = collections.Counter()  # (kind, calculator, full run or from a later step)
    shown = collections.defaultdict(list)
    for c, o, n in zip(sets, old, new):
        if o == n:
            kinds['identical'] += 1
            continue
        ol, nl = last_calculation(o), last_calculation(n)
        oh, nh = ol[0] if ol else '', nl[0] if nl else ''
        ok_o, ok_n = oh.endswith(': ok'), nh.endswith(': ok')
        diff = [(a, b) for a, b in zip(ol, nl) if a != b] if len(ol) == len(nl) else None
        name = c[2]
        kind = 'other'
        if ok_o and not ok_n and name and f'. {name} = ' in nh:
            kind = ASKED[0]
        elif not ok_o and ok_n and name and f'. {name} = ' in oh:
            base = plain.get((c[0], c[1], c[4]))
            if base is not None and results_of(last_calculation(base)) == results_of(nl):
                kind = ASKED[1]
            else:
                kind = 'refused before, ok now, results unlike the run without the input'
        elif ok_o and ok_n and diff is not None:
            if any(a.startswith('kyr_') for a, _ in diff):
                kind = 'ok both, results differ'
            elif all(re.search(r'(^|[:;\t ])-(°|\t|\.|;|$| )', b) for _, b in diff):
                kind = ASKED[2]
            elif all('Outer tangent pitch' in b for _, b in diff):
                kind = ASKED[3]
            else:
                kind = 'ok both, the report differs otherwise'
        elif not ok_o and not ok_n:
            if oh == nh:
                kind = 'refused alike, other lines differ'
            elif 'widened by the tolerance' in nh:
                kind = ASKED[4]
            else:
                kind = 'refused both, another refusal'
        elif not ok_o and ok_n:
            kind = 'refused before, ok now'
        kinds[kind] += 1
        where_of[(kind, c[0], 'from a later step' if c[4] else 'full run')] += 1
        where = f'{c[0]} [{c[1].strip()}] ' + (f'{name} {c[3]} ' if name else '') + (f'from {c[4]} ' if c[4] else '')
        example = [f'{a!r} -> {b!r}' for a, b in (diff or [])][:3] or [oh, nh]
        shown[kind].append(where.replace('\n', '; ') + ':: ' + ' | '.join(example))
    return kinds, where_of, shown


def build_old(base, new_bin, workdir):
    src = os.path.join(workdir, 'src')
    os.makedirs(src)
    subprocess.run(f'git -C "{ROOT}" archive HEAD | tar -x -C "{src}"', shell=True, check=True)
    shutil.rmtree(os.path.join(src, 'Src', 'Cogwise'))
    subprocess.run(f'git -C "{ROOT}" archive {base} Src/Cogwise | tar -x -C "{src}"', shell=True, check=True)
    subprocess.run(['cmake', '--preset', 'default'], cwd=src, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', '--preset', 'default', '-j', '3', '--target', 'Cogwise'], cwd=src, check=True,
                   stdout=subprocess.DEVNULL)
    old_bin = os.path.join(workdir, 'old-bin')
    shutil.copytree(new_bin, old_bin, symlinks=True)
    shutil.copy2(os.path.join(src, 'build', 'default', 'bin', 'Cogwise.so'), os.path.join(old_bin, 'Cogwise.so'))
    # The tolerance tables, which the plug-in looks up beside itself (data/Cogwise).
    tables = os.path.join(old_bin, 'data', 'Cogwise')
    if not os.path.isdir(tables):
        shutil.copytree(os.path.join(src, 'data', 'Cogwise'), tables)
    shutil.rmtree(src)
    return old_bin


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--base', default='66c18735')
    parser.add_argument('--new', default=os.path.join(ROOT, 'build', 'default', 'bin'))
    parser.add_argument('--old')
    parser.add_argument('--keep', action='store_true')
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix='gear-regression-')
    try:
        old_bin = args.old or build_old(args.base, args.new, workdir)
        sets = cases(args.new, workdir)
        old = play_all(old_bin, sets, workdir)
        new = play_all(args.new, sets, workdir)
        kinds, where_of, shown = sort(sets, old, new)
        print(f'{len(sets)} sets')
        for kind in ('identical',) + ASKED:
            print(f'{kinds.get(kind, 0):7d}  {kind}')
            for (k, calc, run), count in sorted(where_of.items()):
                if k == kind:
                    print(f'{count:15d}  {calc}, {run}')
        others = [k for k in kinds if k != 'identical' and k not in ASKED]
        for kind in others:
            print(f'{kinds[kind]:7d}  {kind}  <- not asked for')
        for kind in ASKED + tuple(others):
            lines = shown.get(kind, [])
            if lines:
                print(f'== {kind}: {len(lines)}')
                for line in lines[:400 if kind in others else 12]:
                    print('   ', line)
        return 1 if others else 0
    finally:
        if args.keep:
            print('kept', workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
