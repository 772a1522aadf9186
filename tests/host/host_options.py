"""What the host tests that take their paths as options share: the options, all required, and
unittest run with the arguments that are left."""

import argparse
import sys
import unittest


def run_tests(module, options):
    """Reads OPTIONS ("--name", ...) from the command line into MODULE.ARGS, then runs MODULE's
    tests with the rest of the arguments."""
    parser = argparse.ArgumentParser()
    for option in options:
        parser.add_argument(option, required=True)
    module.ARGS, rest = parser.parse_known_args()
    unittest.main(module=module, argv=[sys.argv[0]] + rest, verbosity=2)
