"""The `orvane` command: its output is what the module gives for the same documents; it finds
document files as orvane_files.load_documents does; bad command lines and paths exit with 2."""
import json
import subprocess

import orvane
import orvane_files
import pytest

from command_line import command_path

ORDERS = """name: orders
table: orders
description: Orders placed.
entities:
  - {name: order, type: primary, key: id}
  - {name: customer, type: foreign, key: customer_id}
dimensions:
  - {name: id, type: number, expr: id, primary_key: true}
  - {name: customer_id, type: number, expr: customer_id}
  - {name: status, type: string, expr: status, description: "Where the order\\nstands"}
  - {name: created_at, type: datetime, expr: created_at}
measures:
  - {name: count, type: count}
  - {name: revenue, type: sum, expr: amount}
segments:
  - {name: big, expr: amount > 100}
"""
CUSTOMERS = """name: customers
table: customers
entities:
  - {name: customer, type: primary, key: id}
dimensions:
  - {name: id, type: number, expr: id, primary_key: true}
  - {name: région, type: string, expr: region}
"""
TOPIC = "name: sales\ndescription: Selling.\nviews: [orders, customers]\n"
SAVED = """name: status_report
description: Orders by status.
steps:
  - name: counts
    query:
      measures: [orders.count]
      dimensions: [orders.status]
      filters: [{member: orders.status, operator: equals, values: [paid]}]
  - name: revenue
    query: {measures: [orders.revenue], dimensions: [customers.région], limit: 5}
  - name: detailed
    query:
      measures: [orders.revenue]
      dimensions: [orders.status]
      segments: [orders.big]
      filters:
        - or:
            - {member: orders.status, operator: equals, values: [paid, "it's"]}
            - and: [{member: orders.id, operator: gt, values: ["3"]},
                    {member: orders.status, operator: set}]
        - {member: orders.status, operator: notEquals, values: [void], and: []}
      time_dimensions:
        - {dimension: orders.created_at, granularity: month, date_range: [2024-01-01, 2024-06-30]}
      timezone: Europe/Berlin
      through: [customer]
      order: [{id: orders.revenue, desc: true}, {id: orders.status}]
      limit: 7
      offset: 2
  - name: rows
    query: {dimensions: [orders.status, orders.id], ungrouped: true}
"""
SINGLE = "name: paid\nmeasures: [orders.count]\ntime_dimensions: []\norder: [{id: orders.count, desc: true}]\n"


def run(*args, stdin=None, cwd=None):
    return subprocess.run([command_path(), *map(str, args)], input=stdin, capture_output=True,
                          text=True, cwd=cwd)


@pytest.fixture
def models(tmp_path):
    """A folder as users keep one: nested, with a .yaml file, a hidden folder and a stray file."""
    (tmp_path / "sales").mkdir()
    (tmp_path / "sales" / "orders.view.yml").write_text(ORDERS)
    (tmp_path / "customers.view.yaml").write_text(CUSTOMERS)
    (tmp_path / "sales.topic.yml").write_text(TOPIC)
    (tmp_path / "queries").mkdir()
    (tmp_path / "queries" / "report.query.yml").write_text(SAVED)
    (tmp_path / "queries" / "paid.query.yml").write_text(SINGLE)
    (tmp_path / ".backup").mkdir()
    (tmp_path / ".backup" / "orders.view.yml").write_text("not: [valid")
    (tmp_path / "notes.yml").write_text("not: [valid")
    return tmp_path


def test_documents_are_found_in_sorted_path_order_skipping_hidden_ones(models, monkeypatch):
    documents = orvane_files.load_documents(models)
    assert documents == {"views_yaml": [CUSTOMERS, ORDERS], "topics_yaml": [TOPIC],
                         "motifs_yaml": [], "queries_yaml": [SINGLE, SAVED]}
    # Named twice, directly and through its folder, a file is read once.
    again = orvane_files.load_documents(models / "sales" / "orders.view.yml", models / "sales")
    assert again["views_yaml"] == [ORDERS]
    # With no paths, the current directory is searched, by the command too.
    assert run("catalog", "--json", cwd=models).stdout == run("catalog", "--json", models).stdout
    monkeypatch.chdir(models)
    assert orvane_files.load_documents() == documents


QUERIES = [
    {"measures": ["orders.count"], "dimensions": ["orders.status"]},
    {"measures": ["orders.revenue"], "dimensions": ["customers.région"],
     "filters": [{"member": "orders.status", "operator": "equals", "values": ["paid", "it's"]}],
     "order": [{"id": "orders.revenue", "desc": True}], "limit": 3},
]


@pytest.mark.parametrize("dialect", ["postgres", "bigquery", "mysql"])
@pytest.mark.parametrize("query", QUERIES)
def test_query_prints_what_compile_returns(models, query, dialect):
    expected = orvane.compile(**orvane_files.load_documents(models), query_json=json.dumps(query),
                              dialect=dialect)
    as_json = run("query", "-q", json.dumps(query), "--dialect", dialect, "--json", models)
    assert (as_json.returncode, json.loads(as_json.stdout)) == (0, expected)
    assert list(json.loads(as_json.stdout)) == list(expected)
    as_text = run("query", "--dialect=" + dialect, models, "-q", "-", stdin=json.dumps(query))
    params = json.dumps(expected["params"], separators=(",", ":"), ensure_ascii=False)
    assert as_text.stdout == expected["sql"] + "\n-- params: " + params + "\n"


@pytest.mark.parametrize("saved, step, query", [
    ("status_report", "counts", {
        "measures": ["orders.count"], "dimensions": ["orders.status"],
        "filters": [{"member": "orders.status", "operator": "equals", "values": ["paid"]}]}),
    ("status_report", "revenue", {"measures": ["orders.revenue"],
                                  "dimensions": ["customers.région"], "limit": 5}),
    ("status_report", "detailed", {
        "measures": ["orders.revenue"], "dimensions": ["orders.status"], "segments": ["orders.big"],
        "filters": [
            {"or": [{"member": "orders.status", "operator": "equals", "values": ["paid", "it's"]},
                    {"and": [{"member": "orders.id", "operator": "gt", "values": ["3"]},
                             {"member": "orders.status", "operator": "set"}]}]},
            {"member": "orders.status", "operator": "notEquals", "values": ["void"], "and": []}],
        "time_dimensions": [{"dimension": "orders.created_at", "granularity": "month",
                             "date_range": ["2024-01-01", "2024-06-30"]}],
        "timezone": "Europe/Berlin", "through": ["customer"],
        "order": [{"id": "orders.revenue", "desc": True}, {"id": "orders.status"}],
        "limit": 7, "offset": 2}),
    ("status_report", "rows", {"dimensions": ["orders.status", "orders.id"], "ungrouped": True}),
    ("paid", None, {"measures": ["orders.count"], "order": [{"id": "orders.count", "desc": True}]}),
])
def test_saved_query_steps_compile_as_their_query_would(models, saved, step, query):
    expected = orvane.compile(**orvane_files.load_documents(models), query_json=json.dumps(query),
                              dialect="duckdb")
    args = ["query", "--saved", saved, "--dialect", "duckdb", "--json", models]
    result = run(*args, *(["--step", step] if step else []))
    assert (result.returncode, result.stderr) == (0, "")
    assert json.loads(result.stdout) == expected


@pytest.mark.parametrize("args, message", [
    (["--saved", "status_report"],
     "saved query 'status_report' has several steps, [\"counts\", \"revenue\", \"detailed\", "
     "\"rows\"]: choose one with --step"),
    (["--saved", "status_report", "--step", "total"],
     "saved query 'status_report' has no step named 'total'; its steps: [\"counts\", \"revenue\", "
     "\"detailed\", \"rows\"]"),
    (["--saved", "weekly"], "no saved query named 'weekly'"),
    (["-q", '{"measures": ["orders.nope"]}'], None),
    (["-q", '{"measures": ["orders.count"]}', "--dialect", "oracle"], None),
])
def test_query_errors_exit_with_1_and_the_module_message(models, args, message):
    result = run("query", *args, models)
    if message is None:  # the query itself is wrong: the message is compile's
        with pytest.raises(ValueError) as raised:
            orvane.compile(**orvane_files.load_documents(models), query_json=args[1],
                           dialect=args[3] if len(args) > 2 else "postgres")
        message = str(raised.value)
    assert (result.returncode, result.stdout, result.stderr) == (1, "", message + "\n")


def test_validate_prints_ok_or_every_error_line(models, tmp_path_factory):
    result = run("validate", models)
    assert (result.returncode, result.stdout, result.stderr) == (0, "OK\n", "")
    broken = tmp_path_factory.mktemp("broken")
    (broken / "a.view.yml").write_text("name: a\ndimensions: []\n")
    (broken / "b.view.yml").write_text("name: a\ntable: b\ndimensions: []\n")
    with pytest.raises(ValueError) as raised:
        orvane.validate(**{k: v for k, v in orvane_files.load_documents(broken).items()
                           if k in ("views_yaml", "topics_yaml")})
    result = run("validate", broken)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == str(raised.value) + "\n" and "\n" in str(raised.value)


def test_validate_and_saved_queries_report_the_documents_errors_first(models):
    (models / "queries" / "empty.query.yml").write_text("name: empty\nlimit: 3\n")
    result = run("validate", models)
    message = "[query:empty] Query must have at least one step or inline query fields"
    assert (result.returncode, result.stderr) == (1, message + "\n")
    result = run("query", "--saved", "empty", models)
    assert (result.returncode, result.stderr) == (1, "Schema error: " + message + "\n")


def test_a_document_error_names_its_file(models):
    path = models / "sales" / "broken.view.yml"
    path.write_text("name: [orders\n")
    for args in (["validate"], ["catalog"], ["query", "-q", "{}"]):
        result = run(*args, models)
        assert result.returncode == 1
        assert result.stderr.startswith(f"Failed to parse view YAML from {path}: ")
    with pytest.raises(ValueError) as raised:
        orvane_files.load_documents(models)
    assert str(raised.value) + "\n" == result.stderr
    with pytest.raises(ValueError, match=r"^Failed to parse view YAML from <view_0>: "):
        orvane.validate([path.read_text()])


def test_catalog_lists_what_catalog_list_gives(models):
    documents = orvane_files.load_documents(models)
    expected = orvane.catalog_list(**documents)
    result = run("catalog", "--json", models)
    assert json.loads(result.stdout) == expected
    table = run("catalog", models).stdout.splitlines()
    assert table[0].split() == ["KIND", "NAME", "TYPE", "DESCRIPTION"]
    assert len(table) == len(expected) + 1
    # Columns line up by characters, and a description's line break does not break the row.
    start = {name: table[0].index(name) for name in ("NAME", "TYPE", "DESCRIPTION")}
    rows = {row[start["NAME"]:start["TYPE"]].strip(): row for row in table[1:]}
    assert rows["customers.région"][start["TYPE"]:] == "string"
    assert rows["orders.status"][start["TYPE"]:] == "string" + " " * (
        start["DESCRIPTION"] - start["TYPE"] - 6) + "Where the order stands"
    assert rows["orders"] == "view" + " " * (start["NAME"] - 4) + "orders" + " " * (
        start["DESCRIPTION"] - start["NAME"] - 6) + "Orders placed."


@pytest.mark.parametrize("args, message", [
    ([], "orvane: a command is needed: query, validate or catalog\nTry 'orvane --help'.\n"),
    (["compile"], "orvane: unknown command 'compile'\nTry 'orvane --help'.\n"),
    (["validate", "--json"],
     "orvane validate: unknown option '--json'\nTry 'orvane validate --help'.\n"),
    (["query", "-q"], "orvane query: option '-q' needs a value\nTry 'orvane query --help'.\n"),
    (["query", "--json=yes", "-q", "{}"],
     "orvane query: option '--json' takes no value\nTry 'orvane query --help'.\n"),
    (["query"], "orvane query: a query is needed: -q '<query json>' or --saved NAME\n"
                "Try 'orvane query --help'.\n"),
    (["query", "-q", "{}", "--saved", "x"],
     "orvane query: give either -q or --saved, not both\nTry 'orvane query --help'.\n"),
    (["query", "-q", "{}", "--step", "x"],
     "orvane query: --step needs --saved\nTry 'orvane query --help'.\n"),
    (["validate", "missing"], "orvane: cannot read 'missing': No such file or directory\n"),
    (["catalog", "notes.yml"],
     "orvane: 'notes.yml' is not a document file: its name must end in .view.yml, .topic.yml, "
     ".motif.yml or .query.yml (or .yaml)\n"),
])
def test_bad_command_lines_and_paths_exit_with_2(models, args, message):
    result = run(*args, cwd=models)
    assert (result.returncode, result.stdout, result.stderr) == (2, "", message)


def test_unreadable_paths_raise_os_errors_in_python(models):
    with pytest.raises(FileNotFoundError) as raised:
        orvane_files.load_documents(models, models / "missing")
    assert raised.value.filename == str(models / "missing")
    with pytest.raises(ValueError, match="is not a document file"):
        orvane_files.load_documents(models / "notes.yml")


@pytest.mark.parametrize("command", ["query", "validate", "catalog"])
def test_every_command_has_help(command):
    result = run(command, "--help")
    assert result.returncode == 0 and result.stdout.startswith(f"Usage: orvane {command}")
    overview = run("--help").stdout
    assert f"  {command}" in overview


def test_version():
    result = run("--version")
    assert result.returncode == 0 and result.stdout.startswith("orvane ")


def test_output_that_cannot_be_written_is_a_failure(models):
    with open("/dev/full", "w") as full:
        result = subprocess.run([command_path(), "catalog", models], stdout=full,
                                stderr=subprocess.PIPE, text=True)
    assert (result.returncode, result.stderr) == (1, "orvane: cannot write the output\n")
