unit Sorting;

interface

procedure RunSorting;

implementation

procedure RunSorting;
begin
  WriteLn('Sorting');
end;

end.
