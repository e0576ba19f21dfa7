"""The orvane Python module."""

from collections.abc import Sequence
from typing import Literal, NotRequired, TypedDict

ColumnKind = Literal["Dimension", "Measure", "TimeDimension", "MotifComputed"]

class OutputColumn(TypedDict):
    alias: str
    kind: ColumnKind
    member: str

class CompileResult(TypedDict):
    columns: list[OutputColumn]
    default_limit_applied: bool
    params: list[str]
    sql: str

CatalogKind = Literal[
    "view", "dimension", "measure", "segment", "entity", "topic", "motif", "saved_query"
]

class CatalogEntry(TypedDict):
    description: NotRequired[str]
    kind: CatalogKind
    member_type: NotRequired[str]
    meta: NotRequired[dict[str, list[str]]]
    name: str
    view: NotRequired[str]

def compile(
    views_yaml: Sequence[str],
    query_json: str,
    dialect: str,
    topics_yaml: Sequence[str] | None = None,
    motifs_yaml: Sequence[str] | None = None,
    queries_yaml: Sequence[str] | None = None,
) -> CompileResult: ...
def validate(views_yaml: Sequence[str], topics_yaml: Sequence[str] | None = None) -> Literal[True]: ...
def catalog_list(
    views_yaml: Sequence[str],
    topics_yaml: Sequence[str] | None = None,
    motifs_yaml: Sequence[str] | None = None,
    queries_yaml: Sequence[str] | None = None,
) -> list[CatalogEntry]: ...
