unit Trees;

interface

procedure RunTrees;

implementation

procedure RunTrees;
begin
  WriteLn('Trees');
end;

end.
