"""The type stubs describe the modules as they are: the same functions with the same parameters,
and the typed usage example runs."""
import ast
import inspect
import pathlib

import orvane
import orvane_files
import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
STUBS = [(orvane, ROOT / "src" / "python" / "orvane.pyi"),
         (orvane_files, ROOT / "src" / "files_module" / "orvane_files.pyi")]

KINDS = {"posonlyargs": inspect.Parameter.POSITIONAL_ONLY,
         "args": inspect.Parameter.POSITIONAL_OR_KEYWORD,
         "kwonlyargs": inspect.Parameter.KEYWORD_ONLY}


def stub_parameters(function: ast.FunctionDef):
    """(name, kind, default) of each parameter, defaults as the values they stand for."""
    arguments = function.args
    positional = arguments.posonlyargs + arguments.args
    defaults = [inspect.Parameter.empty] * (len(positional) - len(arguments.defaults)) + [
        ast.literal_eval(d) for d in arguments.defaults]
    kinds = [KINDS["posonlyargs"]] * len(arguments.posonlyargs) + [KINDS["args"]] * len(
        arguments.args)
    parameters = list(zip([a.arg for a in positional], kinds, defaults))
    if arguments.vararg:
        parameters.append((arguments.vararg.arg, inspect.Parameter.VAR_POSITIONAL,
                           inspect.Parameter.empty))
    for argument, default in zip(arguments.kwonlyargs, arguments.kw_defaults):
        parameters.append((argument.arg, KINDS["kwonlyargs"],
                           inspect.Parameter.empty if default is None else ast.literal_eval(default)))
    if arguments.kwarg:
        parameters.append((arguments.kwarg.arg, inspect.Parameter.VAR_KEYWORD,
                           inspect.Parameter.empty))
    return parameters


@pytest.mark.parametrize("module, stub", STUBS, ids=lambda item: getattr(item, "__name__", ""))
def test_stubs_match_the_module_signatures(module, stub):
    tree = ast.parse(stub.read_text())
    functions = {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}
    public = {name for name, value in vars(module).items()
              if callable(value) and not name.startswith("_")}
    assert set(functions) == public
    for name, function in functions.items():
        runtime = [(p.name, p.kind, p.default)
                   for p in inspect.signature(getattr(module, name)).parameters.values()]
        assert stub_parameters(function) == runtime, name


def test_typed_usage_runs(tmp_path, capsys):
    usage = {}
    exec(compile((ROOT / "tests" / "typing" / "usage.py").read_text(), "usage.py", "exec"), usage)
    (tmp_path / "orders.view.yml").write_text(usage["VIEW"])
    usage["main"](tmp_path)
    assert "orders__status" in capsys.readouterr().out


def stub_fields(stub, name):
    tree = ast.parse(stub.read_text())
    (cls,) = [node for node in tree.body if isinstance(node, ast.ClassDef) and node.name == name]
    return [node.target.id for node in cls.body if isinstance(node, ast.AnnAssign)]


def test_stub_result_types_have_the_result_keys(orders_view, tmp_path):
    stub = STUBS[0][1]
    result = orvane.compile([orders_view], '{"measures": ["orders.count"]}', "postgres")
    assert stub_fields(stub, "CompileResult") == list(result)
    assert stub_fields(stub, "OutputColumn") == list(result["columns"][0])
    saved = "name: q\ndescription: d\nmeta: {a: [b]}\nmeasures: [orders.count]\n"
    catalog = orvane.catalog_list([orders_view], queries_yaml=[saved])
    assert {key for entry in catalog for key in entry} == set(stub_fields(stub, "CatalogEntry"))
    (tmp_path / "orders.view.yml").write_text(orders_view)
    documents = orvane_files.load_documents(tmp_path)
    assert stub_fields(STUBS[1][1], "Documents") == list(documents)
