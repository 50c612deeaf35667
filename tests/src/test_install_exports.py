"""What install offers through its dynamic symbol table."""

from support.build import readelf


def test_the_directory_walker_is_exported_under_its_plain_names(build):
    table = readelf(build.program("install"), "--dyn-syms")
    rows = (line.split()[3:8] for line in table.splitlines() if "fts" in line)
    defined = {name for *kind, section, name in rows
               if kind == ["FUNC", "GLOBAL", "DEFAULT"] and section != "UND"}
    assert defined == {"fts_open", "fts_read", "fts_children", "fts_set", "fts_close"}
