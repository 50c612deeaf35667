"""What install offers through its dynamic symbol table."""

import subprocess


def test_the_directory_walker_is_exported_under_its_plain_names(build):
    table = subprocess.run(["readelf", "--wide", "--dyn-syms", build.program("install")],
                           capture_output=True, text=True, check=True, env=build.environment())
    rows = (line.split()[3:8] for line in table.stdout.splitlines() if "fts" in line)
    defined = {name for *kind, section, name in rows
               if kind == ["FUNC", "GLOBAL", "DEFAULT"] and section != "UND"}
    assert defined == {"fts_open", "fts_read", "fts_children", "fts_set", "fts_close"}
