unit Paths;

interface

procedure RunPaths;

implementation

procedure RunPaths;
begin
  WriteLn('Paths');
end;

end.
