"""The start the command-line test scripts share: their options read, the output folder made empty."""
import argparse
import os
import shutil


def required_arguments(*options):
    """Reads the options (each one required, with a value) and makes the folder that --out names afresh and empty."""
    parser = argparse.ArgumentParser()
    for option in options:
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    return args
