"""Where the `orvane` command under test is."""
import pathlib
import shutil
import sysconfig

import orvane


def command_path() -> str:
    """The `orvane` executable built beside the module under test, or installed with it."""
    beside_module = pathlib.Path(orvane.__file__).with_name("orvane")
    for candidate in (beside_module, pathlib.Path(sysconfig.get_path("scripts")) / "orvane"):
        if candidate.is_file():
            return str(candidate)
    found = shutil.which("orvane")
    if found is None:
        raise RuntimeError("the orvane command is neither beside the module nor installed")
    return found
