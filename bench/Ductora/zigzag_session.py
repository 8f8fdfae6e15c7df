#!/usr/bin/env python3
"""A kyhost session of a zigzag route typed on the route wizard's routing page and built by
"Build all": the maximal pipe length and "Divide long segments" set on the settings page, the
first segment typed along X, then each along Y and X in turn, LENGTH each; Next twice,
"Build all", OK; the stored route printed. With a maximal length below LENGTH every run needs
one cut. The session is written to standard output; time it against two kyhost builds:

  bench/Ductora/zigzag_session.py 10000 > /tmp/zigzag.kys
  /usr/bin/time -v build/default/bin/kyhost --trace --exact --out /tmp/zz /tmp/zigzag.kys > /tmp/zz.out

(--out names a folder that exists.) The lines printed count what was drawn, stored and built:
  grep -c '^log: segment' /tmp/zz.out   # the segments stored, cuts included
"""
import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def session(segments, length, max_length, data):
    lines = [
        "host kind 1", "host type 8192", "load Ductora", "load RouteProbe", "doc-new Model", "host doc3d 4",
        "assembly on", f"play {data}/fittings.kys", f"play {data}/weld-tube.kys", f"play {data}/route-settings.kys",
        "answer pick p=0,0,0", "ui cell 1104/1244 5 1", f"ui set focus {max_length:g}", "ui key enter",
        "ui cell 1104/1244 6 1", "ui menu Yes", "ui click 1118/tb:1671", f"ui set 1107/1013 {length:g}",
        "ui key enter"
    ]
    # The axis buttons latch each on its own: the one of the last direction is released, the
    # other pressed, so that only the typed coordinate's edit is taken.
    for i in range(1, segments):
        if i % 2:
            lines += ["ui click 1107/tb:1064", "ui click 1107/tb:1065", f"ui set 1107/1016 {length:g}"]
        else:
            lines += ["ui click 1107/tb:1065", "ui click 1107/tb:1064", f"ui set 1107/1013 {length:g}"]
        lines.append("ui key enter")
    lines += [
        "ui click 1118/tb:1671", "ui click 1118/tb:1671", "ui click 1119/tb:1694", "ui click 1118/tb:1675",
        "run route", "call RP_LoadEntity", "call RP_Print"
    ]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("segments", type=int)
    parser.add_argument("--length", type=float, default=1000.0)
    parser.add_argument("--max-length", type=float, default=750.0, help="the maximal pipe length")
    parser.add_argument("--data", default=os.path.normpath(os.path.join(HERE, "../../tests/data/Ductora")))
    args = parser.parse_args()
    print(session(args.segments, args.length, args.max_length, args.data), end="")


if __name__ == "__main__":
    main()
