#!/usr/bin/env python3
"""Tells what an IFC file holds: its size and its products (IfcProduct and its subtypes) by entity.

    scripts/ifc_summary.py FILE.ifc|FILE.ifcxml [--schema IFC2X2_FINAL.exp]

The schema defaults to ../shared/data/schemas/IFC2X2_FINAL.exp beside the repository. Exit 0, or 2 when the
file cannot be read.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "app"))
from roundtrip_compare import StepError, product_counts, read_model, read_schema  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--schema", default=os.path.join(HERE, "..", "..", "shared", "data", "schemas",
                                                         "IFC2X2_FINAL.exp"))
    opts = parser.parse_args()
    try:
        schema = read_schema(opts.schema)
        counts = product_counts(read_model(opts.file, schema), schema)
        size = os.path.getsize(opts.file)
    except (OSError, StepError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    kinds = ", ".join(f"{schema.spelling.get(entity, entity)} {n}" for entity, n in sorted(counts.items()))
    print(f"{opts.file}: {size} bytes, {sum(counts.values())} products: {kinds}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
